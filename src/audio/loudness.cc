#include "audio/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace reelcalc {

namespace {
// Below the ceiling by a twentieth of a dB: a step of dither, and what two
// meters' oversampling may differ by on music.
constexpr double kCeilingMargin = 0.05;

// The meter's oversampling filter (libebur128's): a sinc of 49 taps under
// a Hann window, split into one phase for each of `factor` values between
// two samples, its weights under a millionth left out.
double largest_phase_gain(unsigned factor) {
  constexpr unsigned kTaps = 49;
  std::vector<double> sums(factor, 0.0);
  for (unsigned j = 0; j < kTaps; ++j) {
    const double m = static_cast<double>(j) - (kTaps - 1) / 2.0;
    double c = 1.0;
    if (std::fabs(m) > 1e-6) c = std::sin(m * M_PI / factor) / (m * M_PI / factor);
    c *= 0.5 * (1 - std::cos(2 * M_PI * j / (kTaps - 1)));
    if (std::fabs(c) > 1e-6) sums[j % factor] += std::fabs(c);
  }
  return *std::max_element(sums.begin(), sums.end());
}

// Samples oversampled at the rate: four times, twice from 96 kHz, not at
// all from 192 kHz.
double oversampling_gain(int rate) {
  static const double four = largest_phase_gain(4), two = largest_phase_gain(2);
  if (rate < 96000) return four;
  if (rate < 192000) return two;
  return 1.0;
}

// Each oversampled value is summed in doubles and kept as a float: far
// less than a part in a hundred thousand either way.
constexpr double kRoundingRoom = 1e-5;
}  // namespace

double true_peak_bound(double sample_peak, int rate) {
  return sample_peak * std::max(1.0, oversampling_gain(rate)) * (1.0 + kRoundingRoom);
}

bool true_peak_may_hold(double integrated, double sample_peak, int rate, double target) {
  if (!std::isfinite(integrated)) return false;
  const double bound = true_peak_bound(sample_peak, rate);
  if (!(bound > 0.0)) return false;
  // As loudness_gain_db compares, with a millionth of a dB to spare.
  const double most = kTruePeakCeiling - kCeilingMargin - 20.0 * std::log10(bound);
  return !(target - integrated < most - 1e-6);
}

double loudness_gain_db(double integrated, double true_peak, double target) {
  if (!std::isfinite(integrated)) return 0.0;
  double gain = target - integrated;
  if (true_peak > 0.0) {
    // A gain in dB adds to the peak in dB, so the most allowed is what lies between them. At full
    // scale (1.0) that is -1.05 dB: a song at -20 aimed at -14 would want +6 and gets -1.05. A
    // peak of zero has no logarithm and sets no limit.
    const double most = kTruePeakCeiling - kCeilingMargin - 20.0 * std::log10(true_peak);
    gain = std::min(gain, most);
  }
  return gain;
}

struct LoudnessMeter::State {
  ebur128_state* meter = nullptr;
  ~State() {
    if (meter) ebur128_destroy(&meter);
  }
};

LoudnessMeter::LoudnessMeter(int rate, bool integrated, bool true_peak)
    : state_(std::make_unique<State>()) {
  const int mode = (integrated ? EBUR128_MODE_I : 0) | (true_peak ? EBUR128_MODE_TRUE_PEAK : 0);
  state_->meter = ebur128_init(2, static_cast<unsigned long>(rate), mode);
  integrated_ = integrated;
  // Where only the true peak is read, the channels count for no loudness,
  // as an LFE channel does: libebur128 then skips the K-weighting of their
  // samples, a fifth of its work, and measures their peaks all the same.
  if (state_->meter && !integrated && true_peak) {
    for (unsigned c = 0; c < 2; ++c) ebur128_set_channel(state_->meter, c, EBUR128_UNUSED);
  }
}

LoudnessMeter::~LoudnessMeter() = default;

bool LoudnessMeter::ok() const { return state_->meter != nullptr; }

void LoudnessMeter::add(const float* samples, std::size_t frames) {
  ebur128_add_frames_float(state_->meter, samples, frames);
}

double LoudnessMeter::integrated() const {
  double value = -HUGE_VAL;
  if (!integrated_) return value;
  if (ebur128_loudness_global(state_->meter, &value) != EBUR128_SUCCESS) return -HUGE_VAL;
  return value;
}

double LoudnessMeter::true_peak() const {
  double peak = 0.0;
  for (unsigned c = 0; c < 2; ++c) {
    double value = 0.0;
    if (ebur128_true_peak(state_->meter, c, &value) == EBUR128_SUCCESS)
      peak = std::max(peak, value);
  }
  return peak;
}

}  // namespace reelcalc

namespace reelcalc {

double LoudnessMeter::last_true_peak() const {
  double peak = 0.0;
  for (unsigned c = 0; c < 2; ++c) {
    double value = 0.0;
    if (ebur128_prev_true_peak(state_->meter, c, &value) == EBUR128_SUCCESS)
      peak = std::max(peak, value);
  }
  return peak;
}

}  // namespace reelcalc
