#include "media/sample_counts.h"

namespace reelcalc {

std::int64_t samples_at_rate(std::int64_t samples, std::int64_t in_rate, std::int64_t out_rate) {
  if (in_rate == out_rate) return samples;
  return (samples * out_rate * 2 + in_rate) / (in_rate * 2);
}

std::int64_t samples_of_frames(std::int64_t frames, std::int64_t rate) {
  // Past any file's length the count only needs to stay past it.
  if (frames > kMostSpanFrames) return kMostSamples + 1;
  if (rate > kMostSampleRate) rate = kMostSampleRate;
  return (frames * rate * 2 + 75) / 150;
}

}  // namespace reelcalc
