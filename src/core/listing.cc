// The fast search for one side: the listing's order, with every branch
// that cannot hold a qualifying subset left out.
#include "core/listing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/finish_memo.h"
#include "core/leaf_choices.h"
#include "core/reachable.h"
#include "core/total_bounds.h"

namespace reelcalc {
namespace {

// A depth-first walk over the songs from the highest number down, taking a
// song before leaving it out: that visits the subsets in descending subset
// number, and it adds the playing times in the same order as the plain
// walk, so every running total (saturation included) is the same. A branch
// is entered only when some subset under it may qualify:
//  - taking a song must not push the running total past MaxTime, since the
//    plain walk gives up on a subset right there;
//  - a starred song is never left out;
//  - some choice among the lower songs, with their stars, must be able to
//    bring the total into the window. With non-negative times this is
//    decided exactly from the tables of reachable totals, so every branch
//    entered holds a reported combination. Otherwise (negative times, or a
//    MaxTime too large for the tables) the answer for each state (songs
//    left, running total) is worked out once by the same rules the walk
//    applies and remembered, with the least and the greatest total the
//    lower songs can give as a quick test first; only when the memo is full
//    do unseen states rest on those bounds alone.
// With non-negative times the lowest songs are not walked one by one: their
// choices are listed once, by total, and those that fit come from a range of
// that list (see visit_leaves).
class FastSearch {
 public:
  FastSearch(const SongList& list, CombinationSink& sink, std::size_t memo_slots)
      : sink_(sink),
        n_(list.number_of_songs),
        MinTime_(list.MinTime),
        MaxTime_(list.MaxTime),
        duration_(n_ + 1),
        starred_(n_ + 1),
        stars_(n_ + 1),
        shortest_(n_ + 1),
        tape_(n_ + 1 + kLeafSongs) {
    bool non_negative = true;
    unsigned __int128 magnitudes = 0;
    for (int y = 1; y <= n_; ++y) {
      duration_[y] = list.All_Songs[y].SecondsDuration;
      starred_[y] = list.All_Songs[y].starred();
      stars_[y] = stars_[y - 1] + (starred_[y] ? 1 : 0);
      shortest_[y] = y == 1 ? duration_[1] : std::min(shortest_[y - 1], duration_[y]);
      non_negative = non_negative && duration_[y] >= 0;
      magnitudes += duration_[y] < 0 ? -static_cast<__int128>(duration_[y]) : duration_[y];
    }
    // all_of_[j]: the total of songs 1..j, exact in 128 bits. It only shows
    // that every choice fits when no time is negative.
    all_of_.assign(n_ + 1, 0);
    for (int j = 1; j <= n_; ++j) all_of_[j] = all_of_[j - 1] + duration_[j];
    non_negative_ = non_negative;
    if (ReachableTotals::serves(list)) {
      bounds_ = Bounds::kReachable;
      reachable_ = std::make_unique<ReachableTotals>(list);
      leaves_ = LeafChoices(duration_, starred_, MaxTime_);
    } else if (magnitudes <= static_cast<unsigned __int128>(kTimeMax)) {
      // No running total can leave the range of a time value, so sums are exact.
      bounds_ = Bounds::kSums;
    } else {
      bounds_ = Bounds::kSaturating;
    }
    if (bounds_ != Bounds::kReachable) {
      sums_ = TotalBounds(duration_, starred_);
      memo_ = std::make_unique<FinishMemo>(memo_slots);
    }
  }

  void run() {
    if (n_ == 0 || MinTime_ > MaxTime_) return;
    switch (bounds_) {
      case Bounds::kReachable:
        start<Bounds::kReachable>();
        break;
      case Bounds::kSums:
        start<Bounds::kSums>();
        break;
      case Bounds::kSaturating:
        start<Bounds::kSaturating>();
        break;
    }
  }

 private:
  enum class Bounds { kReachable, kSums, kSaturating };
  static constexpr TimeValue kTimeMax = std::numeric_limits<TimeValue>::max();

  // The walk is compiled once for each kind of bounds, to keep the choice
  // out of its inner steps.
  template <Bounds kBounds>
  void start() {
    if (!can_finish<kBounds>(n_, 0)) return;
    // Subset numbers of up to 64 songs fit a single register.
    if (n_ <= 64) {
      visit<kBounds, std::uint64_t>(n_, 0, 0);
    } else {
      visit<kBounds, Subset>(n_, 0, 0);
    }
  }

  // Songs y..1 are still to be decided; the songs taken so far are
  // tape_[0..z_-1] with the running total RunTime and the subset x. Returns
  // false once the sink has ended the search.
  template <Bounds kBounds, typename Bits>
  bool visit(int y, TimeValue RunTime, Bits x) {
    if (kBounds == Bounds::kReachable && y == leaves_.songs) return visit_leaves(RunTime, x);
    if (y == 0 || add_saturated(RunTime, shortest_[y]) > MaxTime_) {
      // No song left can be taken without going past MaxTime, so only
      // leaving them all out remains. Leaving out every song of the list is
      // no subset at all.
      if (x == 0 || stars_[y] != 0 || RunTime < MinTime_ || RunTime > MaxTime_) return true;
      return report(x, RunTime);
    }
    if (non_negative_ && stars_[y] == 0 && RunTime >= MinTime_ &&
        RunTime + all_of_[y] <= MaxTime_) {
      return visit_all<Bits>(y, RunTime, x);
    }
    TimeValue with = add_saturated(RunTime, duration_[y]);
    if (with <= MaxTime_ && can_finish<kBounds>(y - 1, with)) {
      push(y);
      if (!visit<kBounds, Bits>(y - 1, with, x | (Bits{1} << (y - 1)))) return false;
      --z_;
    }
    if (!starred_[y] && can_finish<kBounds>(y - 1, RunTime)) {
      return visit<kBounds, Bits>(y - 1, RunTime, x);
    }
    return true;
  }

  // Every choice among songs y..1 qualifies: the times are not negative,
  // RunTime is in the window and even all of them together stay in it.
  template <typename Bits>
  bool visit_all(int y, TimeValue RunTime, Bits x) {
    if (y == 0) return x == 0 || report(x, RunTime);
    push(y);
    if (!visit_all<Bits>(y - 1, RunTime + duration_[y], x | (Bits{1} << (y - 1)))) return false;
    --z_;
    return visit_all<Bits>(y - 1, RunTime, x);
  }

  void push(int y) {
    kept_ = std::min(kept_, z_);
    tape_[z_++] = y;
  }

  template <typename Bits>
  bool report(Bits x, TimeValue RunTime) {
    int kept = kept_;
    kept_ = z_;
    return sink_.take(x, tape_.data(), z_, std::min(kept, z_), RunTime);
  }

  // Songs leaves_.songs..1 are left, on a list of non-negative times: every
  // choice among them whose total brings RunTime into the window qualifies,
  // and those are a range of the choices sorted by total. They are reported
  // in descending order of their bits, the walk's order.
  template <typename Bits>
  bool visit_leaves(TimeValue RunTime, Bits x) {
    const TimeValue lo = MinTime_ > RunTime ? MinTime_ - RunTime : 0;
    const TimeValue hi = MaxTime_ - RunTime;
    std::uint64_t chosen[kLeafWords] = {};
    const TimeValue* totals = leaves_.sorted_total.data();
    const std::size_t first = LeafChoices::first_at_least(totals, leaves_.sorted_total.size(), lo);
    const std::size_t end =
        LeafChoices::first_at_least(totals, leaves_.sorted_total.size(), hi + 1);
    for (std::size_t i = first; i < end; ++i) {
      const unsigned choice = leaves_.sorted_choice[i];
      chosen[choice / 64] |= std::uint64_t{1} << (choice % 64);
    }
    unsigned last = 0;
    bool any = false;
    for (int word = kLeafWords - 1; word >= 0; --word) {
      while (chosen[word] != 0) {
        const int bit = 63 - __builtin_clzll(chosen[word]);
        chosen[word] &= ~(std::uint64_t{1} << bit);
        const unsigned choice = static_cast<unsigned>(word * 64 + bit);
        if (choice == 0 && x == 0) return true;  // no song at all
        std::memcpy(&tape_[z_], leaves_.tape[choice].data(), sizeof leaves_.tape[choice]);
        const int z = z_ + leaves_.count[choice];
        // The songs above the highest bit that differs from the last choice
        // are where they were.
        const int kept = any ? z_ + leaves_.count[last >> (32 - __builtin_clz(last ^ choice))]
                             : std::min(kept_, z_);
        kept_ = z;
        last = choice;
        any = true;
        if (!sink_.take(x | static_cast<Bits>(choice), tape_.data(), z, kept,
                        RunTime + leaves_.total[choice])) {
          return false;
        }
      }
    }
    return true;
  }

  // Whether songs j..1 may still bring RunTime into the window.
  template <Bounds kBounds>
  bool can_finish(int j, TimeValue RunTime) const {
    if (kBounds == Bounds::kReachable) {
      return reachable_->any(j, MinTime_ > RunTime ? MinTime_ - RunTime : 0, MaxTime_ - RunTime);
    }
    if (!(kBounds == Bounds::kSums ? sums_.within(j, RunTime, MinTime_, MaxTime_)
                                   : sums_.within_saturating(j, RunTime, MinTime_, MaxTime_))) {
      return false;
    }
    if (j == 0) return true;
    FinishMemo& memo = *memo_;
    FinishMemo::Answer known = memo.find(j, RunTime);
    if (known != FinishMemo::kUnknown) return known == FinishMemo::kYes;
    if (memo.full()) return true;
    // The same choice the walk makes: take song j unless that passes
    // MaxTime, or leave it out unless it is starred.
    TimeValue with = add_saturated(RunTime, duration_[j]);
    bool can = (with <= MaxTime_ && can_finish<kBounds>(j - 1, with)) ||
               (!starred_[j] && can_finish<kBounds>(j - 1, RunTime));
    memo.insert(j, RunTime, can);
    return can;
  }

  CombinationSink& sink_;
  const int n_;
  const TimeValue MinTime_;
  const TimeValue MaxTime_;
  std::vector<TimeValue> duration_;
  std::vector<bool> starred_;
  std::vector<int> stars_;           // stars_[j]: how many of songs 1..j are starred
  std::vector<TimeValue> shortest_;  // shortest_[j]: the least time among songs 1..j
  std::vector<int> tape_;
  int z_ = 0;
  int kept_ = 0;  // how many records of tape_ are as the sink last saw them
  // See visit_leaves; its songs stay -1 for lists it does not serve.
  static constexpr int kLeafSongs = LeafChoices::kMostSongs;
  static constexpr int kLeafWords = LeafChoices::kWords;
  LeafChoices leaves_;
  Bounds bounds_;
  std::unique_ptr<ReachableTotals> reachable_;  // for kReachable
  TotalBounds sums_;                            // for every kind of bounds but kReachable
  std::vector<__int128> all_of_;                // see the constructor
  bool non_negative_ = true;
  std::unique_ptr<FinishMemo> memo_;  // for every kind of bounds but kReachable
};

}  // namespace

void search_combinations(const SongList& list, CombinationSink& sink, std::size_t memo_slots) {
  FastSearch(list, sink, memo_slots).run();
}

}  // namespace reelcalc
