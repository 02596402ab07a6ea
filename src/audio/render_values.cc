/*
 * Reads the text of an option into a number by one table, kRules, which holds its name, decimal
 * places, range, default and refusal text. Decimals are gathered as whole counts of their smallest
 * step, so the range test is exact, and only then divided into the option's own unit. The look-up
 * by name, the reading and the default all draw on that table, so a changed rule is changed for
 * all three at once.
 */
#include "audio/render_values.h"

#include <cmath>
#include <cstdint>

#include "audio/side_layout.h"

namespace reelcalc {
namespace {

// A decimal with up to `decimals` places after an optional '-', in units of
// 10^-decimals: "2.5" with 3 places is 2500.
bool read_decimal(const std::string& text, int decimals, bool negative_ok, std::int64_t* value) {
  std::size_t i = 0;
  bool negative = false;
  if (negative_ok && i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  std::int64_t whole = 0;
  int digits = 0, places = -1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    // A point needs a digit before it, so ".5" is refused, and a second point falls through to the
    // refusal below.
    if (c == '.' && places < 0 && digits > 0) {
      places = 0;
    } else if (c >= '0' && c <= '9' && digits < 12 && places < decimals) {
      // At most 12 digits get here and the rules scale by at most 1000, so the count stays under
      // 10^15, well within 64 bits.
      whole = whole * 10 + (c - '0');
      ++digits;
      if (places >= 0) ++places;
    } else {
      return false;
    }
  }
  // Refuses the empty text, a lone "-" and a point with nothing after it, such as "5.".
  if (digits == 0 || places == 0) return false;
  // Pads to the full places: "-16" with 2 places has no point, so 16 becomes 1600, then -1600.
  for (int p = places < 0 ? 0 : places; p < decimals; ++p) whole *= 10;
  *value = negative ? -whole : whole;
  return true;
}

// Each option's value: a decimal of `decimals` places, read in units of
// 10^-decimals from `least` to `most`, kept as that count over `divisor`.
struct ValueRule {
  RenderValue which;
  const char* name;
  int decimals;
  bool negative_ok;
  // In units of 10^-decimals, before the divisor: -7000 with 2 places is -70.
  std::int64_t least, most;
  double divisor;
  // Already in the option's own unit, unlike least and most; NaN stands for not given.
  double fallback;
  const char* rule;
};

constexpr ValueRule kRules[] = {
    {RenderValue::kRate, "rate", 0, false, 8000, 384000, 1, 44100,
     "the rate must be a whole number of samples a second from 8000 to 384000"},
    {RenderValue::kBits, "bits", 0, false, 16, 24, 1, 16, "the bits must be 16 or 24"},
    {RenderValue::kLeadIn, "lead-in", 3, false, 0, 3600 * 1000, 1, 0,
     "the lead-in must be seconds, to the millisecond, up to an hour"},
    {RenderValue::kLoudness, "loudness", 2, true, -7000, 0, 100, NAN,
     "the loudness must be LUFS from -70 to 0, such as -16"},
    {RenderValue::kTone, "tone", 3, false, 0, 600 * 1000, 1, 0,
     "the tone must be seconds, to the millisecond, up to ten minutes"},
    {RenderValue::kToneHz, "tone-hz", 2, false, 2000, 2000000, 100, kToneHz,
     "the tone's frequency must be Hz from 20 to 20000, such as 1000"},
    {RenderValue::kToneLevel, "tone-level", 2, true, -6000, 0, 100, kToneLevelDb,
     "the tone's level must be dBFS from -60 to 0, such as -18"},
    {RenderValue::kPeak, "peak", 2, true, -6000, 0, 100, NAN,
     "the peak must be dBFS from -60 to 0, such as -1"},
    {RenderValue::kLeadOut, "lead-out", 3, false, 0, 3600 * 1000, 1, 0,
     "the lead-out must be seconds, to the millisecond, up to an hour"},
};

const ValueRule& rule_of(RenderValue which) {
  for (const ValueRule& rule : kRules) {
    if (rule.which == which) return rule;
  }
  // Reached only by a value without a row, which would be read by the rate's rule, so each
  // RenderValue needs its row.
  return kRules[0];
}

}  // namespace

bool render_value_named(const std::string& name, RenderValue* which) {
  for (const ValueRule& rule : kRules) {
    if (name == rule.name) {
      *which = rule.which;
      return true;
    }
  }
  return false;
}

// *value is written only on success: "-16.5" for the loudness counts -1650 and gives -16.5, while
// "2.5" for the lead-in stays 2500 milliseconds.
std::string read_render_value(RenderValue which, const std::string& text, double* value) {
  const ValueRule& rule = rule_of(which);
  std::int64_t number = 0;
  // The bits are one of two sizes, not a range.
  if (which == RenderValue::kBits ? text != "16" && text != "24"
                                  : !read_decimal(text, rule.decimals, rule.negative_ok, &number) ||
                                        number < rule.least || number > rule.most) {
    return rule.rule;
  }
  *value = which == RenderValue::kBits ? (text == "16" ? 16 : 24)
                                       : static_cast<double>(number) / rule.divisor;
  return "";
}

// NaN equals nothing, itself included, so callers must test for it with std::isnan.
double render_value_default(RenderValue which) { return rule_of(which).fallback; }

std::string tone_rate_refusal(double tone_hz, int rate) {
  // Exactly half is refused too: 22050 Hz at 44100 doubles to 44100, which is not below the rate.
  if (tone_hz * 2 < rate) return "";
  return "the tone's frequency must be below half the rate, " + std::to_string(rate / 2) + " Hz";
}

}  // namespace reelcalc
