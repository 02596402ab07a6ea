/*
 * Pins how times in a list are read as whole seconds and how seconds are printed again, by tables
 * of texts with their expected values. Reading is lenient: it takes the number at the start,
 * ignores what follows, and gives 0 when there is none. Values too large for 64 bits stop at the
 * nearest end of the range, in reading as in adding. Text reaches time_to_seconds with a full stop
 * before the seconds, while display and printing use a colon.
 */
#include "text/time_values.h"

#include <gtest/gtest.h>

#include <string>

namespace reelcalc {
namespace {

struct TimeCase {
  const char* text;  // as the reader hands it over: last colon already a full stop
  TimeValue seconds;
};

TEST(TimeToSeconds, ReadsMinutesAndSeconds) {
  // Seconds are read as two decimal places: 4.5 is 4:50, thus 290, and 4.123 drops its third digit
  // and is 4:12, thus 252. A colon ends the number, so 1:02.30 is one minute. A minus counts even
  // without minutes, as in -.30.
  const TimeCase cases[] = {
      {"3.45", 225},     {"2.35", 155},
      {"4.10", 250},     {"4.5", 290},
      {"4.123", 252},    {"45", 2700},
      {".30", 30},       {"-1.30", -90},
      {"", 0},           {"abc", 0},
      {"1:02.30", 60},   {"3.45\n", 225},
      {" \t3.45", 225},  {"\v\f\r\n2.00", 120},
      {"+2.05", 125},    {"-.30", -30},
      {"-0.05", -5},     {"5.", 300},
      {".", 0},          {"-", 0},
      {"+.", 0},         {"12.3x", 750},
      {"1e2", 60},       {"0x10", 0},
      {"546.07", 32767}, {"600.00", 36000},  // no 16-bit wrap-around
  };
  for (const TimeCase& c : cases) {
    EXPECT_EQ(time_to_seconds(c.text), c.seconds) << "text: \"" << c.text << "\"";
  }
}

TEST(TimeToSeconds, EveryMinuteAndSecondIsExact) {
  // Decimal reading must be exact: in binary floating point 2.35 falls just
  // short of 2.35 and would give 154 seconds.
  for (int m = 0; m <= 120; ++m) {
    for (int s = 0; s <= 59; ++s) {
      // The zero in front is needed: 2.5 would be read as 2:50, not 2:05.
      std::string text = std::to_string(m) + "." + (s < 10 ? "0" : "") + std::to_string(s);
      ASSERT_EQ(time_to_seconds(text), m * 60 + s) << "text: " << text;
    }
  }
}

TEST(TimeToSeconds, HugeValuesSaturate) {
  const TimeValue kMax = std::numeric_limits<TimeValue>::max();
  EXPECT_EQ(time_to_seconds("99999999999999999999999.59"), kMax);
  // These minutes make 9223372036854775800 seconds, which leaves room for 7 more, not 59.
  EXPECT_EQ(time_to_seconds("153722867280912930.59"), kMax);  // minutes fit, seconds do not
  // Negative values saturate at the most negative value, which a total can reach.
  EXPECT_EQ(time_to_seconds("-99999999999999999999999"), std::numeric_limits<TimeValue>::min());
}

TEST(LeadingWholeNumber, ReadsTheStopCount) {
  const struct {
    const char* text;
    std::int64_t value;
  } cases[] = {
      {"25\n", 25},
      {"\t2\n", 2},
      {"  -3x", -3},
      {"+7", 7},
      {"", 0},
      {"x5", 0},
      {"2.9", 2},
      {"1000 combos", 1000},
      {"99999999999999999999", std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(leading_whole_number(c.text), c.value) << "text: \"" << c.text << "\"";
  }
}

TEST(TimeDisplayText, CutsAtTheFirstBlankAndRestoresTheColon) {
  // Only the last full stop becomes a colon. A blank or tab at the start leaves nothing, but a
  // vertical tab does not cut.
  const struct {
    const char* line;
    const char* shown;
  } cases[] = {
      {"45.30 side one\n", "45:30"}, {"45.30\n", "45:30"},   {"45\n", "45"},
      {"45:30 note.\n", "45:30"},    {" 45.30\n", ""},       {"\t45.30\n", ""},
      {"\v45.30\n", "\v45:30"},      {"1.02.30", "1.02:30"}, {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(time_display_text(c.line), c.shown) << "line: \"" << c.line << "\"";
  }
}

TEST(FormatTotalTime, PrintsMinutesAndTwoDigitSeconds) {
  // The sign is printed apart from the minutes, or -5 would lose it in 0:05. Minutes do not turn
  // into hours.
  const struct {
    TimeValue total;
    const char* printed;
  } cases[] = {
      {0, "0:00"},
      {59, "0:59"},
      {65, "1:05"},
      {245, "4:05"},
      {600, "10:00"},
      {3600, "60:00"},
      {-90, "-1:30"},
      {-5, "-0:05"},
      {40000, "666:40"},
      {std::numeric_limits<TimeValue>::max(), "153722867280912930:07"},
      {std::numeric_limits<TimeValue>::min(), "-153722867280912930:08"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_total_time(c.total), c.printed) << "total: " << c.total;
  }
}

TEST(AddSaturated, ClampsInsteadOfWrapping) {
  const std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(add_saturated(kMax, 1), kMax);
  EXPECT_EQ(add_saturated(kMin, -1), kMin);
  // Opposite signs cannot overflow, so the exact sum is due.
  EXPECT_EQ(add_saturated(kMax, kMin), -1);
  EXPECT_EQ(add_saturated(2, -3), -1);
}

}  // namespace
}  // namespace reelcalc
