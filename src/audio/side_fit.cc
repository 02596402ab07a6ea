#include "audio/side_fit.h"

#include <cstdio>
#include <vector>

#include "audio/song_decoder.h"
#include "media/audio_lengths.h"
#include "port/file_part.h"
#include "port/posix_env.h"
#include "text/cue_time.h"
#include "text/decimal.h"
#include "text/time_values.h"

namespace reelcalc {
namespace {

// A WAV file's sizes are 32 bits: its data chunk and the 36 bytes of
// header before it.
constexpr std::uint64_t kMostWavDataBytes = 0xFFFFFFFFULL - 36;

// The most bytes the media layer may ask for at once.
constexpr std::int64_t kMostPartBytes = std::int64_t{1} << 30;

// The samples a whole file plays as its headers state them, by the media
// layer's rule, and their rate; -1 where they state none.
std::int64_t stated_file_samples(Env& env, const std::string& path, const FileInfo& checked,
                                 std::int64_t* rate) {
  const AudioKind kind = audio_kind_of(path);
  if (!states_played_samples(kind)) return -1;
  int error = 0;
  const int handle = env.open_plain_to_read(path, &error);
  if (handle == Env::kNoHandle) return -1;
  const FileInfo file = env.info(handle);
  AudioLength length;
  // Only the file the run checked tells the song's length.
  if (file.kind == FileInfo::Kind::kRegular && file.size > 0 &&
      (!checked.exists() || file.same_file(checked))) {
    auto read = [&env, handle](std::int64_t offset, std::int64_t size, std::string* bytes) {
      return size <= kMostPartBytes && read_file_part(env, handle, offset, size, bytes);
    };
    length = read_audio_length(kind, static_cast<std::int64_t>(file.size), read);
  }
  env.close(handle);
  const StatedLength stated = stated_length(length);
  *rate = stated.rate;
  return stated.samples;
}

// The parts around the songs a side has: "the tone and the lead-out".
std::vector<const char*> parts_of(const SideParts& parts) {
  std::vector<const char*> names;
  if (parts.tone_ms > 0) names.push_back("the tone");
  if (parts.lead_in_ms > 0) names.push_back("the lead-in");
  if (parts.lead_out_ms > 0) names.push_back("the lead-out");
  return names;
}

std::size_t parts_count(const SideParts& parts) { return parts_of(parts).size(); }

std::string part_names(const SideParts& parts) {
  const std::vector<const char*> names = parts_of(parts);
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

std::string song_name(std::size_t index, const SideSong& song) {
  std::string text = "song ";
  append_decimal(text, static_cast<std::int64_t>(index + 1));
  return text + ", " + song.title;
}

}  // namespace

SongLength song_length_before_decoding(const SideSong& song, std::int64_t rate) {
  return song_length_before_decoding(system_env(), song, rate);
}

SongLength song_length_before_decoding(Env& env, const SideSong& song, std::int64_t rate) {
  SongLength length;
  if (song.span.is_track && song.span.end_frames >= 0) {
    // A span past any file's length tells nothing: the decoder refuses it
    // by name when it opens the song.
    if (song.span.end_frames > kMostSpanFrames) return length;
    const std::int64_t frames = song.span.end_frames - song.span.start_frames;
    if (frames > 0) length.samples = frames * rate / kCueFramesPerSecond - 1;
    return length;
  }
  std::int64_t file_rate = 0;
  const std::int64_t stated =
      song.span.is_track ? -1 : stated_file_samples(env, song.path, song.file, &file_rate);
  if (stated >= 0) {
    length.samples = samples_at_rate(stated, file_rate, rate);
    length.exact = true;
  } else if (song.listed_seconds > 1) {
    length.samples = (song.listed_seconds - 1) * rate;
  }
  return length;
}

std::string past_window_refusal(const std::vector<SideSong>& songs,
                                const std::vector<std::int64_t>& song_samples,
                                const SideParts& parts, std::int64_t samples,
                                std::int64_t max_seconds, std::int64_t rate) {
  const int shown_rate = static_cast<int>(rate);
  std::string text = "the side plays " + sample_time_text(samples, shown_rate) + ", past its " +
                     format_total_time(max_seconds) + " by " +
                     sample_time_text(samples - max_seconds * rate, shown_rate);
  std::string longer;
  for (std::size_t i = 0; i < songs.size() && i < song_samples.size(); ++i) {
    if (song_samples[i] <= songs[i].listed_seconds * rate) continue;
    longer += longer.empty() ? "" : "; ";
    longer += song_name(i, songs[i]) + " plays " + sample_time_text(song_samples[i], shown_rate) +
              ", listed as " + format_total_time(songs[i].listed_seconds);
  }
  if (!longer.empty()) return text + ": longer than listed: " + longer;
  const std::string names = part_names(parts);
  if (!names.empty())
    text += ": " + names + (parts_count(parts) == 1 ? " takes" : " take") + " it past the window";
  return text;
}

std::string side_fit_refusal(const std::vector<SideSong>& songs,
                             const std::vector<SongLength>& lengths, std::int64_t gap_seconds,
                             const SideParts& parts, std::int64_t max_seconds, std::int64_t rate,
                             int bits, SideFormat format) {
  std::int64_t least = side_parts_samples(parts, rate);
  if (songs.size() > 1) least += gap_seconds * rate * static_cast<std::int64_t>(songs.size() - 1);
  bool exact = true;
  std::vector<std::int64_t> song_samples;
  for (const SongLength& length : lengths) {
    least += length.samples;
    exact = exact && length.exact;
    song_samples.push_back(length.samples);
  }
  // A sample a song of room for the rounding of a stated length: a side at
  // its window's very edge is left to the exact check.
  const std::int64_t room = exact ? static_cast<std::int64_t>(songs.size()) : 0;
  if (least > max_seconds * rate + room) {
    if (exact) return past_window_refusal(songs, song_samples, parts, least, max_seconds, rate);
    const std::string names = part_names(parts);
    return "the side plays at least " + sample_time_text(least, static_cast<int>(rate)) +
           " (its songs as listed" +
           (names.empty() ? " and the pauses" : ", the pauses, " + names) + "), past its " +
           format_total_time(max_seconds);
  }
  const std::uint64_t bytes =
      static_cast<std::uint64_t>(least) * 2 * static_cast<unsigned>(bits / 8);
  if (format == SideFormat::kWav && bytes > kMostWavDataBytes) {
    char size[32];
    std::snprintf(size, sizeof size, "%.1f", static_cast<double>(bytes) / (1 << 30));
    return "the side takes at least " + std::string(size) + " GiB at " + std::to_string(rate) +
           " Hz and " + std::to_string(bits) +
           " bits, past the 4 GiB a WAV file holds (a FLAC file holds it)";
  }
  return "";
}

}  // namespace reelcalc
