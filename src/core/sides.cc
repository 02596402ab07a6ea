#include "core/sides.h"

#include <algorithm>
#include <memory>
#include <new>
#include <queue>
#include <vector>

#include "core/side_bounds.h"
#include "core/side_pairs.h"

namespace reelcalc {
namespace {

// A side's total as the rules add it.
TimeValue capped(__int128 sum) { return SideBounds::capped(sum); }

// Whether nothing can pass the window at all, whatever the songs.
bool window_shut(const SongList& list) {
  return list.number_of_songs < 2 || list.MinTime > list.MaxTime || list.MaxTime < 0;
}

// The songs as the walks read them.
struct Songs {
  explicit Songs(const SongList& list) : n(list.number_of_songs), duration(n + 1), starred(n + 1) {
    for (int y = 1; y <= n; ++y) {
      duration[y] = list.All_Songs[y].SecondsDuration;
      starred[y] = list.All_Songs[y].starred();
    }
  }
  int n;
  std::vector<TimeValue> duration;
  std::vector<bool> starred;
};

// The walk over songs n..1 in the listing order: each song on A, on B, or
// off the tape, entering a branch only when `Test` says songs y-1..1 may
// still finish a plan from there. Test::place(side, d, out) sets out to the
// side's index with a song of d seconds added, or returns false when that
// side can no longer end in the window. Test::can_finish(0, a, b) must be
// exact, so every plan handed on follows the rules; with an exact test at
// every j, every branch entered ends in one. Side B takes a song only once
// A has one, which keeps the highest song of a plan on A.
template <typename Test>
class PlanWalk {
 public:
  PlanWalk(const Songs& songs, const Test& test, PlanSink& sink)
      : songs_(songs), test_(test), sink_(sink), tape_a_(songs.n), tape_b_(songs.n) {}

  // Returns false once the sink has ended the search.
  bool run() {
    if (!test_.can_finish(songs_.n, 0, 0)) return true;
    return visit(songs_.n, 0, 0, 0, 0);
  }

 private:
  using Index = typename Test::Index;

  bool visit(int y, Index a, Index b, Subset xa, Subset xb) {
    if (y == 0) {
      return sink_.take(xa, tape_a_.data(), za_, total(a), xb, tape_b_.data(), zb_, total(b));
    }
    const TimeValue d = songs_.duration[y];
    const Subset bit = Subset{1} << (y - 1);
    Index on_a, on_b;
    if (test_.place(a, d, on_a) && test_.can_finish(y - 1, on_a, b)) {
      tape_a_[za_++] = y;
      if (!visit(y - 1, on_a, b, xa | bit, xb)) return false;
      --za_;
    }
    if (a != 0) {
      if (test_.place(b, d, on_b) && test_.can_finish(y - 1, a, on_b)) {
        tape_b_[zb_++] = y;
        if (!visit(y - 1, a, on_b, xa, xb | bit)) return false;
        --zb_;
      }
    }
    if (!songs_.starred[y] && test_.can_finish(y - 1, a, b)) return visit(y - 1, a, b, xa, xb);
    return true;
  }

  static TimeValue total(Index side) { return capped(side - 1); }

  const Songs& songs_;
  const Test& test_;
  PlanSink& sink_;
  std::vector<int> tape_a_, tape_b_;
  int za_ = 0, zb_ = 0;
};

// The exact test from the tables of pairs: some addition the songs left can
// make lands both sides on the targets.
class TableTest {
 public:
  using Index = SideIndex;

  TableTest(const PairTables& pairs, const Targets& targets) : pairs_(pairs), targets_(targets) {}

  bool place(Index side, TimeValue d, Index& out) const {
    if (d >= pairs_.last_index()) return false;  // keeps the sum below from wrapping
    out = place_song(side, d);
    return out <= pairs_.last_index();
  }

  bool can_finish(int j, Index a, Index b) const {
    const Targets& t = targets_;
    if (pairs_.any(j, additions_into(a, t.a_lo, t.a_hi), additions_into(b, t.b_lo, t.b_hi))) {
      return true;
    }
    // Targets that are their own mirror need no second look.
    if (t.own_mirror()) return false;
    return pairs_.any(j, additions_into(a, t.b_lo, t.b_hi), additions_into(b, t.a_lo, t.a_hi));
  }

 private:
  const PairTables& pairs_;
  Targets targets_;
};

// The test without the tables of pairs: the bounds, aimed at the targets
// and their mirror.
class BoundsTest {
 public:
  using Index = SideBounds::Index;

  BoundsTest(const SideBounds& bounds, const Targets& targets)
      : bounds_(bounds), targets_(targets) {}

  bool place(Index side, TimeValue d, Index& out) const { return bounds_.place(side, d, out); }

  bool can_finish(int j, Index a, Index b) const {
    return bounds_.can_finish(j, a, b, targets_) ||
           (!targets_.own_mirror() && bounds_.can_finish(j, a, b, targets_.mirror()));
  }

 private:
  const SideBounds& bounds_;
  Targets targets_;
};

// Lists of at most kFewSongs songs have at most 3^kFewSongs ways to place
// them, fewer than the bits of a table past kFewSongsTableBytes.
constexpr int kFewSongs = 12;
constexpr std::size_t kFewSongsTableBytes = std::size_t{16} << 20;

// Whether a table of `bytes` is within the limit and pays for itself: a few
// songs under a window of hours are placed every way sooner than a table of
// tens of megabytes is built.
bool worth_a_table(const SongList& list, std::size_t bytes, const SidesLimits& limits) {
  return bytes <= limits.table_bytes &&
         (list.number_of_songs > kFewSongs || bytes <= kFewSongsTableBytes);
}

// The pair tables of the list, or none when they would not be worth it or
// the system has no room for them.
std::unique_ptr<const PairTables> pair_tables(const SongList& list, const SidesLimits& limits) {
  if (!worth_a_table(list, PairTables::bytes_needed(list.number_of_songs, list.MaxTime), limits)) {
    return nullptr;
  }
  try {
    return std::make_unique<const PairTables>(list);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The whole window as targets: only totals from 0 up can occur.
Targets window_targets(const SongList& list) {
  const TimeValue lo = std::max<TimeValue>(list.MinTime, 0);
  return {lo, list.MaxTime, lo, list.MaxTime};
}

// A plan as kept by best_plans without the tables: enough to hand it on.
struct KeptPlan {
  Subset a, b;
  TimeValue total_a, total_b;
  std::int64_t seq;  // its place in the listing order
};

// Whether p comes before q in the best order.
bool better(const KeptPlan& p, const KeptPlan& q) {
  const __int128 sp = static_cast<__int128>(p.total_a) + p.total_b;
  const __int128 sq = static_cast<__int128>(q.total_a) + q.total_b;
  if (sp != sq) return sp > sq;
  const __int128 dp = p.total_a > p.total_b ? static_cast<__int128>(p.total_a) - p.total_b
                                            : static_cast<__int128>(p.total_b) - p.total_a;
  const __int128 dq = q.total_a > q.total_b ? static_cast<__int128>(q.total_a) - q.total_b
                                            : static_cast<__int128>(q.total_b) - q.total_a;
  if (dp != dq) return dp < dq;
  return p.seq < q.seq;
}

// Keeps the `best` best plans of a full listing, the worst of them on top.
class KeepBest : public PlanSink {
 public:
  explicit KeepBest(std::int64_t best) : best_(best) {}

  bool take(Subset a, const int*, int, TimeValue total_a, Subset b, const int*, int,
            TimeValue total_b) override {
    KeptPlan plan{a, b, total_a, total_b, seq_++};
    if (static_cast<std::int64_t>(kept_.size()) < best_) {
      kept_.push(plan);
    } else if (better(plan, kept_.top())) {
      kept_.pop();
      kept_.push(plan);
    }
    return true;
  }

  // The kept plans, best first.
  std::vector<KeptPlan> in_order() {
    std::vector<KeptPlan> plans;
    while (!kept_.empty()) {
      plans.push_back(kept_.top());
      kept_.pop();
    }
    std::reverse(plans.begin(), plans.end());
    return plans;
  }

 private:
  std::int64_t best_;
  std::int64_t seq_ = 0;
  std::priority_queue<KeptPlan, std::vector<KeptPlan>, decltype(&better)> kept_{&better};
};

// Hands a kept plan to the sink, with its tapes rebuilt from its subsets.
bool hand_on(const KeptPlan& plan, int n, PlanSink& sink) {
  std::vector<int> tape_a, tape_b;
  for (int y = n; y >= 1; --y) {
    if ((plan.a >> (y - 1) & 1) != 0) tape_a.push_back(y);
    if ((plan.b >> (y - 1) & 1) != 0) tape_b.push_back(y);
  }
  return sink.take(plan.a, tape_a.data(), static_cast<int>(tape_a.size()), plan.total_a, plan.b,
                   tape_b.data(), static_cast<int>(tape_b.size()), plan.total_b);
}

// Stops the walk of one class of targets once `left` plans have gone on.
class Rationed : public PlanSink {
 public:
  Rationed(PlanSink& sink, std::int64_t left) : sink_(sink), left_(left) {}
  bool take(Subset a, const int* tape_a, int za, TimeValue total_a, Subset b, const int* tape_b,
            int zb, TimeValue total_b) override {
    --left_;
    sink_stopped_ = !sink_.take(a, tape_a, za, total_a, b, tape_b, zb, total_b);
    return !sink_stopped_ && left_ > 0;
  }
  bool done() const { return sink_stopped_ || left_ <= 0; }

 private:
  PlanSink& sink_;
  std::int64_t left_;
  bool sink_stopped_ = false;
};

// The pairs of final totals {p, q}, p <= q, within [lo, hi] (0 <= lo,
// hi small enough to double), in the best order: combined total from high
// to low, then difference from small to large. Calls aim(p, q) for each
// pair reached(p, q) allows, until aim returns false; `sums` (see
// PairTables::sums) tells the combined totals some pair reaches.
template <typename Reached, typename Aim>
void in_best_order(TimeValue lo, TimeValue hi, const std::vector<std::uint64_t>& sums,
                   Reached reached, Aim aim) {
  if (lo > hi) return;
  for (TimeValue sum = 2 * hi; sum >= 2 * lo; --sum) {
    // A wide window holds far more pairs than plans: pass over every
    // combined total no pair reaches without looking at its pairs.
    const std::size_t bit = static_cast<std::size_t>(sum + 1);
    if ((sums[bit / 64] >> (bit % 64) & 1) == 0) continue;
    // p + q = sum with lo <= p <= q <= hi, q - p growing.
    for (TimeValue p = sum / 2; p >= lo && sum - p <= hi; --p) {
      if (reached(p, sum - p) && !aim(p, sum - p)) return;
    }
  }
}

// Whether the pairs of final totals in `pairs` (row n) hold (p, q).
bool reaches(const PairTables& pairs, int n, TimeValue p, TimeValue q) {
  return pairs.any(n, {p + 1, p + 1}, {q + 1, q + 1});
}

// The best order: for each pair of final totals some plan reaches, the walk
// aimed at exactly those totals, until `best` plans have gone on. With
// every row of the pair tables each branch entered ends in a plan; with the
// last row and the bounds only the pairs without any plan are skipped at
// once.
template <typename Test, typename MakeTest>
void best_in_order(const SongList& list, const Songs& songs, const PairTables& final_pairs,
                   std::int64_t best, PlanSink& sink, MakeTest make_test) {
  Rationed rationed(sink, best);
  const TimeValue lo = std::max<TimeValue>(list.MinTime, 0);
  in_best_order(
      lo, list.MaxTime, final_pairs.sums(songs.n, lo, list.MaxTime),
      [&](TimeValue p, TimeValue q) { return reaches(final_pairs, songs.n, p, q); },
      [&](TimeValue p, TimeValue q) {
        const Test test = make_test(Targets{p, p, q, q});
        PlanWalk<Test>(songs, test, rationed).run();
        return !rationed.done();
      });
}

// The last row of the pair tables alone, or none when it would not be worth
// it or the system has no room for it.
std::unique_ptr<const PairTables> final_pairs(const SongList& list, const SidesLimits& limits) {
  if (!worth_a_table(list, PairTables::bytes_needed(list.number_of_songs, list.MaxTime,
                                                     PairTables::Keep::kLastRow),
                     limits)) {
    return nullptr;
  }
  try {
    return std::make_unique<const PairTables>(list, PairTables::Keep::kLastRow);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void search_plans(const SongList& given, PlanSink& sink, const SidesLimits& limits) {
  const SongList list = within_reach(given);
  if (window_shut(list)) return;
  const Songs songs(list);
  if (const auto pairs = pair_tables(list, limits)) {
    const TableTest test(*pairs, window_targets(list));
    PlanWalk<TableTest>(songs, test, sink).run();
  } else {
    const SideBounds bounds(list, limits.table_bytes);
    const BoundsTest test(bounds, window_targets(list));
    PlanWalk<BoundsTest>(songs, test, sink).run();
  }
}

void best_plans(const SongList& given, std::int64_t best, PlanSink& sink,
                const SidesLimits& limits) {
  const SongList list = within_reach(given);
  if (best <= 0 || window_shut(list)) return;
  const Songs songs(list);
  if (const auto pairs = pair_tables(list, limits)) {
    best_in_order<TableTest>(list, songs, *pairs, best, sink,
                             [&](const Targets& t) { return TableTest(*pairs, t); });
    return;
  }
  const SideBounds bounds(list, limits.table_bytes);
  if (const auto last = final_pairs(list, limits)) {
    best_in_order<BoundsTest>(list, songs, *last, best, sink,
                              [&](const Targets& t) { return BoundsTest(bounds, t); });
    return;
  }
  // Without even the last row: the best of the whole listing.
  KeepBest keep(best);
  const BoundsTest test(bounds, window_targets(list));
  PlanWalk<BoundsTest>(songs, test, keep).run();
  for (const KeptPlan& plan : keep.in_order()) {
    if (!hand_on(plan, songs.n, sink)) return;
  }
}

namespace {

// The reference walk: every song on A, on B and off, in the listing order,
// and the rules checked on each whole assignment.
class PlainWalk {
 public:
  PlainWalk(const SongList& list, PlanSink& sink)
      : list_(list), sink_(sink), side_(list.number_of_songs + 1, 0) {}

  bool visit(int y) {
    if (y == 0) return check();
    for (int side : {1, 2, 0}) {
      side_[y] = side;
      if (!visit(y - 1)) return false;
    }
    return true;
  }

 private:
  bool check() {
    Subset x[3] = {0, 0, 0};
    TimeValue total[3] = {0, 0, 0};
    int z[3] = {0, 0, 0};
    for (int y = list_.number_of_songs; y >= 1; --y) {
      const int s = side_[y];
      if (s == 0 && list_.All_Songs[y].starred()) return true;
      x[s] |= Subset{1} << (y - 1);
      total[s] = add_saturated(total[s], list_.All_Songs[y].SecondsDuration);
      tape_[s][z[s]++] = y;
    }
    if (z[1] == 0 || z[2] == 0) return true;
    if (tape_[1][0] < tape_[2][0]) return true;  // the mirror of a plan
    for (int s : {1, 2}) {
      if (total[s] < list_.MinTime || total[s] > list_.MaxTime) return true;
    }
    return sink_.take(x[1], tape_[1], z[1], total[1], x[2], tape_[2], z[2], total[2]);
  }

  const SongList& list_;
  PlanSink& sink_;
  std::vector<int> side_;  // side_[y]: 1 for A, 2 for B, 0 for off
  int tape_[3][kMaxSongs];
};

}  // namespace

void walk_all_plans(const SongList& list, PlanSink& sink) {
  PlainWalk(list, sink).visit(list.number_of_songs);
}

}  // namespace reelcalc
