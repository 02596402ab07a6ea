// Matched loudness: a song's integrated loudness and true peak by EBU R128
// (through libebur128), and the gain that brings it to a target.
#pragma once

#include <cstddef>
#include <memory>

namespace reelcalc {

// The ceiling no song's true peak may pass, in dBTP.
constexpr double kTruePeakCeiling = -1.0;

// Frames before a part of a song measured on its own for its true peak:
// far more than the oversampling filter holds.
constexpr std::size_t kTruePeakLeadFrames = 1024;

// The gain in dB that brings a song of `integrated` LUFS to `target` LUFS,
// lowered where needed so that its true peak (`true_peak`, linear, 1 being
// full scale) stays below the ceiling with a small margin for the dither
// and for a meter that oversamples differently. A silent song (no
// integrated loudness) gets 0 dB.
double loudness_gain_db(double integrated, double true_peak, double target);

// The most the meter's true peak can be for a song at `rate` whose largest
// sample is `sample_peak` (linear): each of its oversampled values is a
// weighted sum of the samples around it, so none passes the largest sample
// times the largest sum of the weights' sizes, and the samples themselves
// are among the values. A little over that bound, for rounding.
double true_peak_bound(double sample_peak, int rate);

// Whether a song's true peak could lower loudness_gain_db below the gain
// to the target: where it could not, the gain is the same whatever the
// true peak, and the meter's costliest work may be left undone.
bool true_peak_may_hold(double integrated, double sample_peak, int rate, double target);

class LoudnessMeter {
 public:
  // What it measures: the integrated loudness, the true peak (the larger
  // cost, four times oversampled), or both.
  explicit LoudnessMeter(int rate, bool integrated = true, bool true_peak = true);
  ~LoudnessMeter();
  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;

  bool ok() const;
  // frames stereo frames, interleaved.
  void add(const float* samples, std::size_t frames);
  // LUFS; -HUGE_VAL for silence or where only the peak is measured.
  double integrated() const;
  // The larger of the two channels' true peaks, linear.
  double true_peak() const;
  // The same over the frames of the last add() alone: a song measured in
  // pieces, each added after the kTruePeakLeadFrames before it (which
  // fill the oversampling filter as the song before it would), has the
  // true peak it has measured whole, to the bit.
  double last_true_peak() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  bool integrated_ = true;
};

}  // namespace reelcalc
