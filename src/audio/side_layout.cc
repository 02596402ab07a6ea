/*
 * Turns lengths in milliseconds into samples, makes the level tone and works out gains, keeping no
 * state between calls. The gains build on each other: gained_peak gives a song's true peak after
 * its own gain, side_peak_gain_db turns the highest of those into the side's gain, and
 * song_side_gain_db adds the two and passes the sum through full_scale_gain_db. Decibels and
 * linear values convert by 20 * log10, so a peak of zero is caught before the logarithm in both
 * functions that derive a gain from a peak.
 */
#include "audio/side_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/time_values.h"

namespace reelcalc {

std::string song_gain_text(bool measured, double loudness, double sample_peak, double gain_db,
                           GainHeld held, double reached) {
  char text[64];
  std::string line;
  if (!measured) {
    std::snprintf(text, sizeof text, "peak %+.1f dBFS", 20.0 * std::log10(sample_peak));
    line = text;
  } else if (std::isfinite(loudness)) {
    std::snprintf(text, sizeof text, "%.1f LUFS", loudness);
    line = text;
  } else {
    line = "silent";
  }
  std::snprintf(text, sizeof text, ", gain %+.1f dB", gain_db);
  line += text;
  if (held == GainHeld::kNo) return line;
  if (measured && std::isfinite(loudness)) {
    std::snprintf(text, sizeof text, ", %.1f LUFS", reached);
    line += text;
  }
  return line + (held == GainHeld::kCeiling ? ", held under -1 dBTP" : ", held under full scale");
}

// Multiplies before dividing, so that only the result is rounded: 1 ms at 44100 Hz is 44 samples.
std::int64_t samples_of_ms(std::int64_t ms, std::int64_t rate) { return ms * rate / 1000; }

// Each part is rounded down by itself, so the sum can be a sample or two below the rounding of the
// total.
std::int64_t side_parts_samples(const SideParts& parts, std::int64_t rate) {
  return samples_of_ms(parts.tone_ms, rate) + samples_of_ms(parts.lead_in_ms, rate) +
         samples_of_ms(parts.lead_out_ms, rate);
}

void level_tone(double hz, double level_db, int bits, std::int64_t rate, std::int64_t from,
                std::size_t frames, std::int32_t* out) {
  // At 16 bits top is 32768: samples stay within -32767 to 32767, and a level of -18 dB gives an
  // amplitude of about 4125 steps.
  const long top = 1L << (bits - 1);
  const double full = static_cast<double>(top);
  const double amplitude = std::pow(10.0, level_db / 20.0) * full;
  const double step = 2.0 * M_PI * hz / static_cast<double>(rate);
  for (std::size_t i = 0; i < frames; ++i) {
    // The phase from the whole sample number, so that pieces of the tone
    // join without a seam.
    const double n = static_cast<double>(from + static_cast<std::int64_t>(i));
    // At 0 dBFS a crest would round to one step past the largest sample.
    const auto v = static_cast<std::int32_t>(
        std::clamp(std::lrint(amplitude * std::sin(step * n)), 1 - top, top - 1));
    out[2 * i] = v;
    out[2 * i + 1] = v;
  }
}

std::string tape_left_text(std::int64_t samples, std::int64_t max_samples, std::int64_t rate) {
  // A side at or past the maximum leaves 0, never a negative time.
  const std::int64_t left = samples < max_samples ? (max_samples - samples) / rate : 0;
  return format_total_time(left) + " of tape left";
}

bool split_artist_title(const std::string& text, std::string* performer, std::string* title) {
  const std::size_t at = text.find(" - ");
  // Both halves must hold something: " - Title" and "Artist - " are refused.
  if (at == std::string::npos || at == 0 || at + 3 >= text.size()) return false;
  *performer = text.substr(0, at);
  *title = text.substr(at + 3);
  return true;
}

double gained_peak(double true_peak, double gain_db) {
  return true_peak * std::pow(10.0, gain_db / 20.0);
}

double side_peak_gain_db(double true_peak, double target) {
  // Written as a negation so that a NaN peak also gives 0. With a peak of 0.5 and a target of -1
  // the gain is about +5.02 dB.
  if (!(true_peak > 0.0)) return 0.0;
  return target - 20.0 * std::log10(true_peak);
}

double full_scale_gain_db(double sample_peak, double gain_db, int bits) {
  if (!(sample_peak > 0.0)) return gain_db;
  const double full = static_cast<double>(std::int64_t{1} << (bits - 1));
  // The largest sample, gained and dithered by less than a step either
  // way, rounds to at most the step below the top: never at full scale.
  const double most = 20.0 * std::log10((full - 2.5) / (sample_peak * full));
  return gain_db < most ? gain_db : most;
}

double song_side_gain_db(double own_db, double side_db, double sample_peak, bool exact, int bits,
                         bool* held) {
  const double total = own_db + side_db;
  *held = false;
  // Without this a song already peaking at full scale would be turned down by about 0.0007 dB at
  // 16 bits, and its samples would no longer pass unchanged.
  if (exact && total == 0.0) return total;
  const double most = full_scale_gain_db(sample_peak, total, bits);
  *held = most < total;
  return most;
}

}  // namespace reelcalc
