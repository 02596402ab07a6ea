#include "audio/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

namespace reelcalc {

namespace {
// Below the ceiling by a twentieth of a dB: a step of dither, and what two
// meters' oversampling may differ by on music.
constexpr double kCeilingMargin = 0.05;
}  // namespace

double loudness_gain_db(double integrated, double true_peak, double target) {
  if (!std::isfinite(integrated)) return 0.0;
  double gain = target - integrated;
  if (true_peak > 0.0) {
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
