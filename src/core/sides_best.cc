#include <algorithm>
#include <queue>
#include <vector>

#include "core/plan_walk.h"
#include "core/reachable_max_time.h"
#include "core/sides.h"

namespace reelcalc {
namespace {

using namespace plan_walk;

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
bool replay(const KeptPlan& plan, int n, PlanSink& sink) {
  std::vector<int> songs_a, songs_b;
  for (int y = n; y >= 1; --y) {
    if ((plan.a >> (y - 1) & 1) != 0) songs_a.push_back(y);
    if ((plan.b >> (y - 1) & 1) != 0) songs_b.push_back(y);
  }
  return sink.take(plan.a, songs_a.data(), static_cast<int>(songs_a.size()), plan.total_a, plan.b,
                   songs_b.data(), static_cast<int>(songs_b.size()), plan.total_b);
}

// The pairs of final totals {p, q}, p <= q, within [lo, hi] (0 <= lo,
// hi small enough to double), in the best order: combined total from high
// to low, then difference from small to large. Calls aim(p, q) for each
// pair reached(p, q) allows, until aim returns false; `sums` (see
// PairTables::sums) tells the combined totals some pair reaches.
template <typename Reached, typename Aim>
void for_final_pairs_in_best_order(TimeValue lo, TimeValue hi,
                                   const std::vector<std::uint64_t>& sums, Reached reached,
                                   Aim aim) {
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
bool final_pair_reached(const PairTables& pairs, int n, TimeValue p, TimeValue q) {
  return pairs.any(n, {p + 1, p + 1}, {q + 1, q + 1});
}

// The best order: for each pair of final totals some plan reaches, the walk
// aimed at exactly those totals, until `best` plans have gone on. With
// every row of the pair tables each branch entered ends in a plan; with the
// last row and the bounds only the pairs without any plan are skipped at
// once.
template <typename Test, typename MakeTest>
void walk_each_final_pair_in_best_order(const SongList& list, const SongsToPlace& songs,
                                        const PairTables& final_pairs, std::int64_t best,
                                        PlanSink& sink, MakeTest make_test) {
  PlanQuota quota(sink, best);
  const TimeValue lo = std::max<TimeValue>(list.MinTime, 0);
  for_final_pairs_in_best_order(
      lo, list.MaxTime, final_pairs.sums(songs.n, lo, list.MaxTime),
      [&](TimeValue p, TimeValue q) { return final_pair_reached(final_pairs, songs.n, p, q); },
      [&](TimeValue p, TimeValue q) {
        const Test test = make_test(Targets{p, p, q, q});
        PlanWalk<Test>(songs, test, quota).run();
        return !quota.done();
      });
}

}  // namespace

void best_plans(const SongList& given, std::int64_t best, PlanSink& sink,
                const SidesLimits& limits) {
  const SongList list = with_reachable_max_time(given);
  if (best <= 0 || no_plan_fits(list)) return;
  const SongsToPlace songs(list);
  if (const auto pairs = pair_tables(list, limits)) {
    walk_each_final_pair_in_best_order<TableTest>(
        list, songs, *pairs, best, sink, [&](const Targets& t) { return TableTest(*pairs, t); });
    return;
  }
  const SideBounds bounds(list, limits.table_bytes);
  if (const auto last = pair_tables(list, limits, PairTables::Keep::kLastRow)) {
    walk_each_final_pair_in_best_order<BoundsTest>(
        list, songs, *last, best, sink, [&](const Targets& t) { return BoundsTest(bounds, t); });
    return;
  }
  // Without even the last row: the best of the whole listing.
  KeepBest keep(best);
  const BoundsTest test(bounds, window_targets(list));
  PlanWalk<BoundsTest>(songs, test, keep).run();
  for (const KeptPlan& plan : keep.in_order()) {
    if (!replay(plan, songs.n, sink)) return;
  }
}

}  // namespace reelcalc
