#include "audio/sample_shaper.h"

#include <array>
#include <cmath>

namespace reelcalc {

SampleShaper::SampleShaper(int bits, double gain, bool exact, std::uint64_t seed)
    : scale_(static_cast<double>(std::int64_t{1} << (bits - 1))),
      gain_scale_(gain * scale_),
      low_(static_cast<std::int32_t>(-scale_)),
      high_(static_cast<std::int32_t>(scale_ - 1)),
      plain_(exact && gain == 1.0),
      state_(seed * 0x9E3779B97F4A7C15ULL + 0x2545F4914F6CDD1DULL) {}

namespace {

// One step of the dither's xorshift64 is linear over GF(2): a 64 by 64 bit
// matrix, kept as its columns, whose powers jump the state ahead.
using BitMatrix = std::array<std::uint64_t, 64>;

std::uint64_t times(const BitMatrix& m, std::uint64_t v) {
  std::uint64_t out = 0;
  for (int i = 0; v != 0; ++i, v >>= 1) {
    if (v & 1) out ^= m[static_cast<std::size_t>(i)];
  }
  return out;
}

BitMatrix product(const BitMatrix& a, const BitMatrix& b) {
  BitMatrix out{};
  for (std::size_t i = 0; i < 64; ++i) out[i] = times(a, b[i]);
  return out;
}

std::uint64_t xorshift_step(std::uint64_t s) {
  s ^= s >> 12;
  s ^= s << 25;
  s ^= s >> 27;
  return s;
}

// The step's matrix to the powers 2^0 to 2^63, made once: every piece of
// every song jumps by them.
const std::array<BitMatrix, 64>& step_powers() {
  static const std::array<BitMatrix, 64> powers = [] {
    std::array<BitMatrix, 64> out{};
    for (std::size_t i = 0; i < 64; ++i) out[0][i] = xorshift_step(std::uint64_t{1} << i);
    for (std::size_t k = 1; k < 64; ++k) out[k] = product(out[k - 1], out[k - 1]);
    return out;
  }();
  return powers;
}

}  // namespace

void SampleShaper::skip(std::uint64_t count) {
  if (plain_) return;
  const std::array<BitMatrix, 64>& powers = step_powers();
  for (std::size_t k = 0; count != 0; ++k, count >>= 1) {
    if (count & 1) state_ = times(powers[k], state_);
  }
}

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
    // 24 bits each, converted as signed: the same values, one instruction.
    const double a =
        static_cast<double>(static_cast<std::int64_t>(bits >> 40)) * (1.0 / 16777216.0);
    const double b = static_cast<double>(static_cast<std::int64_t>((bits >> 16) & 0xFFFFFF)) *
                     (1.0 / 16777216.0);
    const long v = std::lrint(in[i] * gain_scale_ + (a - b));
    out[i] = static_cast<std::int32_t>(v < low_ ? low_ : v > high_ ? high_ : v);
  }
}

}  // namespace reelcalc
