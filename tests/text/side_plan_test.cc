// A recorded side's length as the program and the page write it.
#include "text/side_plan.h"

#include <gtest/gtest.h>

namespace reelcalc {
namespace {

TEST(SidePlan, LengthsInMinutesPastAnHourAndNeverShorterThanPlayed) {
  EXPECT_EQ(sample_time_text(44100 * 3600, 44100), "60:00.000");
  EXPECT_EQ(sample_time_text(44100 * 7201, 44100), "120:01.000");
  EXPECT_EQ(sample_time_text(1, 44100), "0:00.001");
  EXPECT_EQ(sample_time_text(44101, 44100), "0:01.001");
  EXPECT_EQ(sample_time_text(0, 8000), "0:00.000");
}

}  // namespace
}  // namespace reelcalc
