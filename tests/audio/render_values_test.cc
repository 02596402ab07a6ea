// The values of reelcalc-render's options, read by the rules the page's
// Record view reads its boxes by: each option's unit, its limits, its
// default, and the command line read into its fields.
#include "audio/render_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/render_options.h"

namespace reelcalc {
namespace {

// Options given in seconds come back in milliseconds, so "2.5" reads as 2500 and "0.0005", finer
// than a millisecond, is refused. Most limits are tried from both sides, the last value allowed
// and one just past it.
TEST(RenderValues, EachOptionInItsUnitAndLimits) {
  const struct {
    const char* name;
    const char* text;
    double value;  // NAN: refused
  } cases[] = {
      {"rate", "8000", 8000},         {"rate", "384000", 384000},   {"rate", "7999", NAN},
      {"rate", "44100.0", NAN},       {"bits", "24", 24},           {"bits", "20", NAN},
      {"lead-in", "2.5", 2500},       {"lead-in", "3600", 3600000}, {"lead-in", "3600.001", NAN},
      {"lead-in", "0.0005", NAN},     {"lead-in", "-1", NAN},       {"lead-in", ".5", NAN},
      {"loudness", "-16.25", -16.25}, {"loudness", "0.5", NAN},     {"tone", "600", 600000},
      {"tone", "600.001", NAN},       {"tone-hz", "20", 20},        {"tone-hz", "19.99", NAN},
      {"tone-hz", "440.5", 440.5},    {"tone-level", "-60", -60},   {"tone-level", "-60.01", NAN},
      {"peak", "-0.1", -0.1},         {"peak", "1", NAN},           {"lead-out", "1.25", 1250},
      {"lead-out", "", NAN},          {"peak", "-", NAN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.text);
    RenderValue which;
    ASSERT_TRUE(render_value_named(c.name, &which));
    // A value no case expects, so that the check after a refusal shows the caller's number was
    // left untouched.
    double value = -12345;
    const std::string rule = read_render_value(which, c.text, &value);
    if (std::isnan(c.value)) {
      EXPECT_NE(rule, "");
      EXPECT_EQ(value, -12345);
    } else {
      EXPECT_EQ(rule, "");
      EXPECT_EQ(value, c.value);
    }
  }
  RenderValue which;
  // The program's other options are not values of this kind, and their names are not found.
  EXPECT_FALSE(render_value_named("gap", &which));
  EXPECT_FALSE(render_value_named("output", &which));
}

// The defaults are the program's: a command line without the options
// reads as they say, and each option reaches its own field.
TEST(RenderValues, DefaultsAndFieldsOfTheCommandLine) {
  RenderOptions plain;
  std::string error;
  ASSERT_TRUE(parse_render_options({"a.m3u8"}, &plain, &error)) << error;
  RenderValue which;
  // Looks up an option's default by name. NAN stands for an option that has none, which the parsed
  // options show as an empty optional.
  const auto fallback = [&](const char* name) {
    EXPECT_TRUE(render_value_named(name, &which));
    return render_value_default(which);
  };
  EXPECT_EQ(plain.rate, fallback("rate"));
  EXPECT_EQ(plain.bits, fallback("bits"));
  EXPECT_EQ(plain.tone_hz, fallback("tone-hz"));
  EXPECT_EQ(plain.tone_level, fallback("tone-level"));
  EXPECT_EQ(plain.lead_in_ms + plain.tone_ms + plain.lead_out_ms, 0);
  EXPECT_TRUE(std::isnan(fallback("peak")) && !plain.peak);
  EXPECT_TRUE(std::isnan(fallback("loudness")) && !plain.loudness);

  RenderOptions set;
  ASSERT_TRUE(parse_render_options(
      {"--rate=48000", "--bits=24", "--lead-in=1.5", "--loudness=-16", "--tone=2", "--tone-hz=440",
       "--tone-level=-20.5", "--peak=-1", "--lead-out=0.25", "a.m3u8"},
      &set, &error))
      << error;
  // All nine fields are compared in one go, and their values all differ, so an option that landed
  // in another's field would show. The times are in milliseconds: 1.5 seconds reads as 1500.
  EXPECT_EQ(std::vector<double>({double(set.rate), double(set.bits), double(set.lead_in_ms),
                                 *set.loudness, double(set.tone_ms), set.tone_hz, set.tone_level,
                                 *set.peak, double(set.lead_out_ms)}),
            std::vector<double>({48000, 24, 1500, -16, 2000, 440, -20.5, -1, 250}));
  EXPECT_EQ(set.playlists, std::vector<std::string>{"a.m3u8"});

  // The message is the rule with the argument as given.
  RenderOptions bad;
  EXPECT_FALSE(parse_render_options({"--tone=2.5s"}, &bad, &error));
  EXPECT_EQ(error, "the tone must be seconds, to the millisecond, up to ten minutes: --tone=2.5s");
  // Each value is within its own limits, and only the two together are refused: half of 8000 is
  // 4000, and the tone must lie below it.
  EXPECT_FALSE(parse_render_options({"--rate=8000", "--tone-hz=4000"}, &bad, &error));
  EXPECT_EQ(error, "the tone's frequency must be below half the rate, 4000 Hz");
  // The same rule asked directly: just under half the rate passes, and an empty text means no
  // refusal.
  EXPECT_EQ(tone_rate_refusal(3999.99, 8000), "");
}

}  // namespace
}  // namespace reelcalc
