// Sample counts between rates and CUE frames, as reelcalc-render's decoder
// and the page's Record view count a song.
#include "media/sample_counts.h"

#include <gtest/gtest.h>

namespace reelcalc {
namespace {

TEST(SampleCounts, RatesAndFramesToTheNearestSample) {
  EXPECT_EQ(samples_at_rate(10007, 8000, 8000), 10007);
  EXPECT_EQ(samples_at_rate(10007, 8000, 44100), 55164);  // 55163.5875 to the nearest
  EXPECT_EQ(samples_at_rate(1, 44100, 22050), 1);         // a half rounds up
  EXPECT_EQ(samples_at_rate(52800, 48000, 44100), 48510);
  EXPECT_EQ(samples_of_frames(75, 44100), 44100);
  EXPECT_EQ(samples_of_frames(1, 44100), 588);
  // Past any file's length, a count past any file's.
  EXPECT_EQ(samples_of_frames(kMostSpanFrames + 1, 44100), kMostSamples + 1);
}

}  // namespace
}  // namespace reelcalc
