#include "audio/side_fit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "audio/song_decoder.h"
#include "media/audio_lengths.h"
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
std::int64_t stated_file_samples(const std::string& path, std::int64_t* rate) {
  const AudioKind kind = audio_kind_of(path);
  if (!states_played_samples(kind)) return -1;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  AudioLength length;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    auto read = [fd](std::int64_t offset, std::int64_t size, std::string* bytes) {
      if (size < 0 || size > kMostPartBytes) return false;
      bytes->resize(static_cast<std::size_t>(size));
      for (std::int64_t got = 0; got < size;) {
        const ssize_t n = ::pread(fd, &(*bytes)[static_cast<std::size_t>(got)],
                                  static_cast<std::size_t>(size - got), offset + got);
        if (n <= 0) return false;
        got += n;
      }
      return true;
    };
    length = read_audio_length(kind, st.st_size, read);
  }
  ::close(fd);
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
  const std::int64_t stated = song.span.is_track ? -1 : stated_file_samples(song.path, &file_rate);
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
