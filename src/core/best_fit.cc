#include "core/best_fit.h"

#include <algorithm>
#include <vector>

#include "core/reachable.h"

namespace reelcalc {
namespace {

// Walks the subsets of exactly one total, in descending subset number.
class ExactTotalWalk {
 public:
  // Reports at most `best` subsets over all the totals it is run on.
  ExactTotalWalk(const SongList& list, const ReachableTotals& reachable, CombinationSink& sink,
                 std::int64_t best)
      : list_(list), reachable_(reachable), sink_(sink), tape_(list.number_of_songs), left_(best) {}

  // Reports each subset of songs 1..n with total `total`; returns false
  // once the sink has ended the search, or `best` have been reported.
  bool run(TimeValue total) {
    const int n = list_.number_of_songs;
    return !reachable_.has(n, total) || visit(n, total, 0, total);
  }

 private:
  // Songs y..1 must add exactly `rest`; the row tests make every branch
  // entered end in a subset.
  bool visit(int y, TimeValue rest, Subset x, TimeValue total) {
    if (y == 0) {
      if (x == 0) return true;  // the empty choice is no combination
      if (!sink_.take(x, tape_.data(), z_, 0, total)) return false;
      return --left_ > 0;
    }
    const Song& song = list_.All_Songs[y];
    if (song.SecondsDuration <= rest && reachable_.has(y - 1, rest - song.SecondsDuration)) {
      tape_[z_++] = y;
      bool go_on = visit(y - 1, rest - song.SecondsDuration, x | Subset{1} << (y - 1), total);
      --z_;
      if (!go_on) return false;
    }
    if (!song.starred() && reachable_.has(y - 1, rest)) return visit(y - 1, rest, x, total);
    return true;
  }

  const SongList& list_;
  const ReachableTotals& reachable_;
  CombinationSink& sink_;
  std::vector<int> tape_;
  int z_ = 0;
  std::int64_t left_;  // how many more may be reported
};

struct Found {
  TimeValue total;
  Subset x;
};

// Before in the report: the greater total, then the greater subset number.
bool reported_before(const Found& a, const Found& b) {
  return a.total != b.total ? a.total > b.total : a.x > b.x;
}

// Keeps the best `best` subsets a search hands it, in a heap whose top is
// the one that would be reported last.
class BestKeeper : public CombinationSink {
 public:
  explicit BestKeeper(std::int64_t best) : best_(static_cast<std::size_t>(best)) {}

  bool take(Subset subset, const int*, int, int, TimeValue RunTime) override {
    Found found{RunTime, subset};
    if (heap_.size() < best_) {
      heap_.push_back(found);
      std::push_heap(heap_.begin(), heap_.end(), reported_before);
    } else if (reported_before(found, heap_.front())) {
      std::pop_heap(heap_.begin(), heap_.end(), reported_before);
      heap_.back() = found;
      std::push_heap(heap_.begin(), heap_.end(), reported_before);
    }
    return true;
  }

  // The kept subsets in the order of the report.
  std::vector<Found> take_sorted() {
    std::sort_heap(heap_.begin(), heap_.end(), reported_before);
    return std::move(heap_);
  }

 private:
  std::size_t best_;
  std::vector<Found> heap_;
};

}  // namespace

void best_combinations(const SongList& list, std::int64_t best, CombinationSink& sink,
                       SearchMethod method) {
  if (list.number_of_songs == 0 || list.MinTime > list.MaxTime) return;
  if (method == SearchMethod::kFast && ReachableTotals::serves(list)) {
    ReachableTotals reachable(list);
    ExactTotalWalk walk(list, reachable, sink, best);
    for (TimeValue total = list.MaxTime; total >= std::max<TimeValue>(list.MinTime, 0); --total) {
      if (!walk.run(total)) return;
    }
    return;
  }

  BestKeeper keeper(best);
  if (method == SearchMethod::kFast) {
    search_combinations(list, keeper);
  } else {
    walk_all_subsets(list, keeper);
  }
  std::vector<int> tape(list.number_of_songs);
  for (const Found& found : keeper.take_sorted()) {
    int z = 0;
    for (int y = list.number_of_songs; y >= 1; --y) {
      if ((found.x >> (y - 1) & 1) != 0) tape[z++] = y;
    }
    if (!sink.take(found.x, tape.data(), z, 0, found.total)) return;
  }
}

}  // namespace reelcalc
