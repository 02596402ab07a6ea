// Samples as the side's file holds them: floats at +-1 full scale to
// integers of 16 or 24 bits, with a gain, dithered where the integers
// cannot hold them exactly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace reelcalc {

class SampleShaper {
 public:
  // exact: the samples are integers of at most `bits` bits scaled (see
  // SongDecoder::exact_in), which pass unchanged when the gain is 1.
  // The dither's noise starts from seed, so that a side renders the same
  // bytes every time.
  SampleShaper(int bits, double gain, bool exact, std::uint64_t seed);

  // Whether samples pass unchanged, bit for bit.
  bool bit_exact() const { return plain_; }

  // count samples of in as integers into out: rounded where they pass
  // unchanged, else scaled by the gain with triangular dither of one step
  // either way, and held within the integers' range.
  void shape(const float* in, std::size_t count, std::int32_t* out);

  // Moves the dither on by `count` samples as shape() would, without them:
  // a piece of a song shaped on its own comes out as if shaped in turn.
  void skip(std::uint64_t count);

 private:
  double scale_;
  double gain_scale_;
  std::int32_t low_, high_;
  bool plain_;
  std::uint64_t state_;
};

}  // namespace reelcalc
