// The values of reelcalc-render's options and the rule each is read by,
// free of the audio libraries so that the page reads its Record view's
// boxes by the same rules and refuses them in the same words.
#pragma once

#include <string>

namespace reelcalc {

// The options that take a value: --rate=HZ, --bits=16|24, --lead-in=S,
// --loudness=LUFS, --tone=S, --tone-hz=HZ, --tone-level=DBFS,
// --peak=DBFS, --lead-out=S.
enum class RenderValue {
  kRate,
  kBits,
  kLeadIn,
  kLoudness,
  kTone,
  kToneHz,
  kToneLevel,
  kPeak,
  kLeadOut
};

// Which option `name` names, as written between "--" and "=" ("lead-in");
// false where it names none of them.
bool render_value_named(const std::string& name, RenderValue* which);

// Reads `text`, what follows the option's "=", into *value in the option's
// own unit: the rate in samples a second, the bits, seconds as whole
// milliseconds, the loudness in LUFS, the tone's frequency in Hz, levels
// in dBFS. Returns "" where it is one, else the rule it breaks, as the
// program's message begins:
//   the lead-in must be seconds, to the millisecond, up to an hour
std::string read_render_value(RenderValue which, const std::string& text, double* value);

// The value an option has where it is not given, in its own unit: 44100
// samples a second, 16 bits, the tone's kToneHz at kToneLevelDb, no
// lead-in, tone or lead-out; NaN for the loudness and the peak, which are
// left as the files are.
double render_value_default(RenderValue which);

// Why a tone of tone_hz cannot be put on a side at rate (at or past half
// the rate it would sound as another), or "":
//   the tone's frequency must be below half the rate, 22050 Hz
std::string tone_rate_refusal(double tone_hz, int rate);

}  // namespace reelcalc
