/*
 * Turns float samples into integers, either by plain rounding or by gain, dither and clamping. The
 * constructor picks the way once, and the noise state runs on from one shape() call to the next,
 * so dithered output depends on the order of the calls.
 */
#include "audio/sample_shaper.h"

#include <cmath>

namespace reelcalc {

SampleShaper::SampleShaper(int bits, double gain, bool exact, std::uint64_t seed)
    : scale_(static_cast<double>(std::int64_t{1} << (bits - 1))),
      gain_scale_(gain * scale_),
      low_(static_cast<std::int32_t>(-scale_)),
      high_(static_cast<std::int32_t>(scale_ - 1)),
      plain_(exact && gain == 1.0),
      state_(seed * 0x9E3779B97F4A7C15ULL + 0x2545F4914F6CDD1DULL) {}

void SampleShaper::shape(const float* in, std::size_t count, std::int32_t* out) {
  if (plain_) {
    for (std::size_t i = 0; i < count; ++i)
      out[i] = static_cast<std::int32_t>(std::lrint(in[i] * scale_));
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Two uniform values from one step of xorshift64*, their difference
    // triangular over (-1, 1) steps.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const std::uint64_t bits = state_ * 0x2545F4914F6CDD1DULL;
    // Both values are 24-bit fields of the same draw divided by 2^24, so each lies in [0, 1) and a
    // - b strictly between -1 and 1.
    const double a = static_cast<double>(bits >> 40) * (1.0 / 16777216.0);
    const double b = static_cast<double>((bits >> 16) & 0xFFFFFF) * (1.0 / 16777216.0);
    const long v = std::lrint(in[i] * gain_scale_ + (a - b));
    out[i] = static_cast<std::int32_t>(v < low_ ? low_ : v > high_ ? high_ : v);
  }
}

}  // namespace reelcalc
