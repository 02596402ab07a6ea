// How far a long count has come, for a front-end that wants to show it. The
// core only says how much of the work is behind it; whether and when that is
// shown (a line on a terminal, nothing at all) is the front-end's choice.
#pragma once

#include "core/sinks.h"
#include "core/wide_count.h"

namespace reelcalc {

class CountProgress {
 public:
  virtual ~CountProgress() = default;
  // `done`: the share of the count's work behind it, from 0 to 1, never going
  // down. Called often (many times a second on a long count), so it must
  // itself cost little.
  virtual void advance(double done) = 0;
};

// A stretch [from, to] of a count's whole work, for one part of it to
// report within; with no progress it reports nothing.
struct ProgressSpan {
  CountProgress* progress = nullptr;
  double from = 0, to = 1;

  // Reports that `share` (0 to 1) of this stretch is behind.
  void at(double share) const {
    if (progress != nullptr) progress->advance(from + (to - from) * share);
  }
  // The part of this stretch from share `a` to share `b`.
  ProgressSpan part(double a, double b) const {
    return {progress, from + (to - from) * a, from + (to - from) * b};
  }
};

// Counts two-sided plans as the listing walk hands them on, telling
// `progress` (when there is one) how far along the walk's order the last
// plan lies.
class PlanWalkCounter : public PlanSink {
 public:
  PlanWalkCounter(int number_of_songs, CountProgress* progress)
      : n_(number_of_songs), progress_(progress) {}
  bool take(Subset a, const int*, int, TimeValue, Subset b, const int*, int, TimeValue) override;
  const WideCount& count() const { return count_; }

 private:
  int n_;
  CountProgress* progress_;
  WideCount count_;
  unsigned ticks_ = 0;
};

// Counts the combinations the one-sided search hands on, highest first,
// telling `progress` how far down from the subset of all songs the last one
// lies.
class CombinationWalkCounter : public CombinationSink {
 public:
  CombinationWalkCounter(int number_of_songs, CountProgress* progress)
      : n_(number_of_songs), progress_(progress) {}
  bool take(Subset combination, const int*, int, int, TimeValue) override;
  Subset count() const { return count_; }

 private:
  int n_;
  CountProgress* progress_;
  Subset count_ = 0;
  unsigned ticks_ = 0;
};

}  // namespace reelcalc
