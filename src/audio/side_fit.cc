#include "audio/side_fit.h"

#include <cstdio>

#include "text/cue_time.h"
#include "text/time_values.h"

namespace reelcalc {
namespace {

// A WAV file's sizes are 32 bits: its data chunk and the 36 bytes of
// header before it.
constexpr std::uint64_t kMostWavDataBytes = 0xFFFFFFFFULL - 36;

}  // namespace

std::int64_t least_songs_samples(const std::vector<SideSong>& songs, std::int64_t gap_seconds,
                                 std::int64_t rate) {
  std::int64_t samples = 0;
  if (songs.size() > 1) samples += gap_seconds * rate * static_cast<std::int64_t>(songs.size() - 1);
  for (const SideSong& song : songs) {
    if (song.span.is_track && song.span.end_frames >= 0) {
      const std::int64_t frames = song.span.end_frames - song.span.start_frames;
      if (frames > 0) samples += frames * rate / kCueFramesPerSecond - 1;
    } else if (song.listed_seconds > 1) {
      samples += (song.listed_seconds - 1) * rate;
    }
  }
  return samples;
}

std::string side_fit_refusal(const std::vector<SideSong>& songs, std::int64_t gap_seconds,
                             std::int64_t fixed_samples, std::int64_t max_seconds,
                             std::int64_t rate, int bits, SideFormat format) {
  const std::int64_t least = fixed_samples + least_songs_samples(songs, gap_seconds, rate);
  const int shown_rate = static_cast<int>(rate);
  if (least > max_seconds * rate)
    return "the side plays at least " + sample_time_text(least, shown_rate) +
           " (its songs as listed, the pauses and the lead-in), past its " +
           format_total_time(max_seconds);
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
