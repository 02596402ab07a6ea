// A side's plan of samples and its fit check: the rounding of the
// lead-in, and the refusal's text for sides that run past
// their window (an hour and more, by a lead-in, by a song longer than
// listed).
#include "text/side_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reelcalc {
namespace {

TEST(SidePlan, RoundsTheLeadInAndWritesLengthsAsTheRendererDoes) {
  EXPECT_EQ(lead_in_samples(1250, 48000), 60000);
  EXPECT_EQ(lead_in_samples(1, 44100), 44);  // a millisecond, rounded down
  EXPECT_EQ(sample_time_text(44100 * 3600, 44100), "60:00.000");
  EXPECT_EQ(sample_time_text(1, 44100), "0:00.001");  // never shorter than it plays
  EXPECT_EQ(sample_time_text(0, 8000), "0:00.000");
}

TEST(SidePlan, TheFitCheckSaysWhyASideRunsPastItsWindow) {
  const int rate = 8000;
  struct Case {
    const char* what;
    std::vector<FitSong> songs;
    std::int64_t gap, max_seconds, lead_in_ms;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"within the window", {{"One", 10, 10 * rate}, {"Two", 5, 4 * rate}}, 1, 15, 0, ""},
      {"to the sample of its window", {{"One", 15, 15 * rate}}, 0, 15, 0, ""},
      {"one sample past",
       {{"One", 15, 15 * rate}},
       0,
       15,
       1,
       "the side plays 0:15.001, past its 0:15: the lead-in takes it past the window"},
      {"an hour and more, by its lead-in",
       {{"Long", 3595, 3595 * rate}},
       0,
       3600,
       10000,
       "the side plays 60:05.000, past its 60:00: the lead-in takes it past the window"},
      {"two hours, its songs longer than listed",
       {{"A", 3600, 3600 * rate + 1}, {"B", 3599, 3599 * rate}, {"C", 1, 2 * rate}},
       0,
       7200,
       0,
       "the side plays 120:01.001, past its 120:00: longer than listed: song 1, A plays "
       "60:00.001, listed as 60:00; song 3, C plays 0:02.000, listed as 0:01"},
      {"a song longer than listed names it, whatever the lead-in",
       {{"Short", 4, 4 * rate}, {"Longer", 5, 6 * rate}},
       2,
       11,
       500,
       "the side plays 0:12.500, past its 0:11: longer than listed: song 2, Longer plays "
       "0:06.000, listed as 0:05"},
      {"its pauses take it past, with no lead-in",
       {{"One", 5, 5 * rate}, {"Two", 5, 5 * rate}},
       3,
       12,
       0,
       "the side plays 0:13.000, past its 0:12"},
  };
  for (const Case& c : cases) {
    const std::int64_t lead_in = lead_in_samples(c.lead_in_ms, rate);
    const std::int64_t total = side_samples(c.songs, c.gap, lead_in, rate);
    EXPECT_EQ(side_fit_problem(c.songs, total, c.max_seconds, lead_in, rate), c.problem) << c.what;
  }
}

}  // namespace
}  // namespace reelcalc
