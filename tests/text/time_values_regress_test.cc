// Inputs the fuzzers found, kept as regular cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "text/time_values.h"

namespace {

using reelcalc::TimeValue;

constexpr TimeValue kMin = std::numeric_limits<TimeValue>::min();
constexpr TimeValue kMax = std::numeric_limits<TimeValue>::max();

// The most negative total (99 durations that saturate downward) printed and
// read back came out one second short: negative values saturated at -kMax.
TEST(TimeValuesRegress, ExtremeTotalsReadBackAsThemselves) {
  const struct {
    TimeValue total;
    const char* printed;
  } cases[] = {
      {kMin, "-153722867280912930:08"},
      {kMin + 1, "-153722867280912930:07"},
      {kMax, "153722867280912930:07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    EXPECT_EQ(reelcalc::format_total_time(c.total), c.printed);
    std::string text = c.printed;
    reelcalc::replace_last(text, ':', '.');
    EXPECT_EQ(reelcalc::time_to_seconds(text), c.total);
  }
}

TEST(TimeValuesRegress, OutOfRangeValuesSaturateAtTheEndTheirSignPointsTo) {
  const struct {
    const char* text;
    TimeValue seconds;
    std::int64_t whole;
  } cases[] = {
      {"-153722867280912930.09", kMin, -153722867280912930},
      {"153722867280912930.08", kMax, 153722867280912930},
      {"-9223372036854775808", kMin, kMin},
      {"9223372036854775808", kMax, kMax},
      {"-99999999999999999999.59", kMin, kMin},
      {"99999999999999999999", kMax, kMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(reelcalc::time_to_seconds(c.text), c.seconds);
    EXPECT_EQ(reelcalc::leading_whole_number(c.text), c.whole);
  }
}

}  // namespace
