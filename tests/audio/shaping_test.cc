// The samples as the side's file holds them: an exact song passes bit for
// bit, any other is dithered by at most a step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "audio/sample_shaper.h"
#include "audio/song_decoder.h"

namespace reelcalc {
namespace {

TEST(SampleShaper, ExactSongsPassBitForBit) {
  std::vector<float> in;
  std::vector<std::int32_t> expected;
  for (std::int32_t v : {-32768, -32767, -1, 0, 1, 12345, 32767}) {
    in.push_back(static_cast<float>(v / 32768.0));
    expected.push_back(v);
  }
  std::vector<std::int32_t> out(in.size());
  SampleShaper sixteen(16, 1.0, true, 7);
  EXPECT_TRUE(sixteen.bit_exact());
  sixteen.shape(in.data(), in.size(), out.data());
  EXPECT_EQ(out, expected);
  // The same samples in 24 bits: 256 times as large, still exact.
  SampleShaper wide(24, 1.0, true, 7);
  wide.shape(in.data(), in.size(), out.data());
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], expected[i] * 256);
  // A gain, or samples that are not exact, are dithered.
  EXPECT_FALSE(SampleShaper(16, 0.5, true, 7).bit_exact());
  EXPECT_FALSE(SampleShaper(16, 1.0, false, 7).bit_exact());
}

TEST(SampleShaper, DitherIsAStepEitherWayAndHeldInRange) {
  std::vector<float> in;
  for (int i = 0; i < 20000; ++i) in.push_back(static_cast<float>(std::sin(i * 0.01) * 0.7));
  in.push_back(1.5f);
  in.push_back(-1.5f);
  std::vector<std::int32_t> out(in.size()), again(in.size());
  SampleShaper(16, 0.5, false, 3).shape(in.data(), in.size(), out.data());
  double sum = 0;
  for (std::size_t i = 0; i + 2 < in.size(); ++i) {
    const double exact = in[i] * 0.5 * 32768;
    EXPECT_LE(std::abs(out[i] - exact), 1.5) << i;
    sum += out[i] - exact;
  }
  EXPECT_LT(std::abs(sum / 20000), 0.05) << "the dither is not centred";
  // Past full scale, held at the ends.
  SampleShaper(16, 1.0, false, 3).shape(in.data(), in.size(), again.data());
  EXPECT_EQ(again[in.size() - 2], 32767);
  EXPECT_EQ(again[in.size() - 1], -32768);
  // The same seed gives the same bytes.
  SampleShaper(16, 0.5, false, 3).shape(in.data(), in.size(), again.data());
  EXPECT_EQ(out, again);
}

TEST(SongDecoder, CountsAtAnotherRateAndFrames) {
  EXPECT_EQ(samples_at_rate(52800, 48000, 44100), 48510);
  EXPECT_EQ(samples_at_rate(11111, 8000, 44100), 61249);
  EXPECT_EQ(samples_at_rate(10007, 8000, 44100), 55164);
  EXPECT_EQ(samples_at_rate(123, 44100, 44100), 123);
  EXPECT_EQ(samples_of_frames(105, 44100), 61740);
  EXPECT_EQ(samples_of_frames(105, 8000), 11200);
  EXPECT_EQ(samples_of_frames(1, 8000), 107);  // 106.67
  EXPECT_EQ(samples_of_frames(2, 8000), 213);  // 213.33
}

}  // namespace
}  // namespace reelcalc
