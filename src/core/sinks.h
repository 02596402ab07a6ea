// Where the searches hand what they find: one combination for one side, or
// one plan for both. The report writer is the usual receiver; tests and
// benchmarks count or compare instead.
#pragma once

#include <cstdint>

#include "core/subset.h"
#include "core/time_value.h"

namespace reelcalc {

// Receives the qualifying subsets, highest subset number first.
class CombinationSink {
 public:
  virtual ~CombinationSink() = default;
  // subset is the combination (bit k-1 = song k); songs[0..count-1] holds
  // its song numbers in descending order and RunTime their total. The first
  // `unchanged` of them are known to be those of the last call (0 when
  // nothing is known), so that a writer need not look at them again.
  // Returns false to end the search.
  virtual bool take(Subset subset, const int* songs, int count, int unchanged,
                    TimeValue RunTime) = 0;
};

// Receives two-sided plans. Each side: its subset (bit k-1 = song k), its
// songs in descending song number in songs[0..count-1], and its total.
// Returns false to end the search (the caller's stop count, or a failed
// report).
class PlanSink {
 public:
  virtual ~PlanSink() = default;
  virtual bool take(Subset a, const int* songs_a, int count_a, TimeValue total_a, Subset b,
                    const int* songs_b, int count_b, TimeValue total_b) = 0;
};

// Hands plans on to `sink` until `left` of them have gone on or the sink
// says stop, for a search that ends at a number of plans.
class PlanQuota : public PlanSink {
 public:
  PlanQuota(PlanSink& sink, std::int64_t left) : sink_(sink), left_(left) {}
  bool take(Subset a, const int* songs_a, int count_a, TimeValue total_a, Subset b,
            const int* songs_b, int count_b, TimeValue total_b) override {
    --left_;
    sink_stopped_ = !sink_.take(a, songs_a, count_a, total_a, b, songs_b, count_b, total_b);
    return !sink_stopped_ && left_ > 0;
  }
  bool done() const { return sink_stopped_ || left_ <= 0; }

 private:
  PlanSink& sink_;
  std::int64_t left_;
  bool sink_stopped_ = false;
};

}  // namespace reelcalc
