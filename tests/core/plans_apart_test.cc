// Plans whose sides are told apart, past the limits of their tables: the
// walk pruned by sums, the best kept from the whole listing and the count
// by the listing, each against the plain walk over every placement.
#include "core/plans_apart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/random_lists.h"

namespace {

using reelcalc::PlanSink;
using reelcalc::SidesLimits;
using reelcalc::SongGroups;
using reelcalc::SongList;
using reelcalc::Subset;
using reelcalc::TapeConstraints;
using reelcalc::TimeValue;
using reelcalc::WideCount;
using reelcalc_test::Durations;
using reelcalc_test::RandomLists;

struct Plan {
  Subset a, b;
  TimeValue total_a, total_b;
  bool operator==(const Plan& o) const {
    return a == o.a && b == o.b && total_a == o.total_a && total_b == o.total_b;
  }
};

class Recorder : public PlanSink {
 public:
  bool take(Subset a, const int*, int, TimeValue ta, Subset b, const int*, int,
            TimeValue tb) override {
    plans.push_back({a, b, ta, tb});
    return true;
  }
  std::vector<Plan> plans;
};

// The plain walk's plans in the best order, the first `best` of them.
std::vector<Plan> best_of(std::vector<Plan> plans, std::int64_t best) {
  std::stable_sort(plans.begin(), plans.end(), [](const Plan& p, const Plan& q) {
    if (p.total_a + p.total_b != q.total_a + q.total_b) {
      return p.total_a + p.total_b > q.total_a + q.total_b;
    }
    return std::llabs(p.total_a - p.total_b) < std::llabs(q.total_a - q.total_b);
  });
  if (static_cast<std::int64_t>(plans.size()) > best) plans.resize(best);
  return plans;
}

TEST(PlansApart, EveryWayAgreesWithThePlainWalk) {
  RandomLists random(2027);
  const SidesLimits tables;      // the tables of one and two totals
  const SidesLimits none{0, 0};  // sums alone, the best and the count by the listing
  int with_plans = 0;
  for (int i = 0; i < 400; ++i) {
    SongList list;
    const int n = static_cast<int>(random.pick(2, 9));
    const Durations kind = i % 2 == 0 ? Durations::kSmall : Durations::kTape;
    random.add_songs(list, n, 0.1, kind);
    random.choose_window(list, kind);
    TapeConstraints c;
    c.in_order = random.chance(0.5);
    if (random.chance(0.4)) {
      const int first = static_cast<int>(random.pick(1, n - 1));
      c.together.push_back({first, first + 1});
    }
    // Pins away from the range, so that none contradicts it.
    const int pin_a = static_cast<int>(random.pick(1, n));
    const int pin_b = static_cast<int>(random.pick(1, n));
    auto free = [&](int k) {
      return c.together.empty() || k < c.together[0].first || k > c.together[0].last;
    };
    if ((!c.in_order || random.chance(0.5)) && free(pin_a)) c.side_a.push_back({pin_a, pin_a});
    if (random.chance(0.5) && pin_b != pin_a && free(pin_b)) c.side_b.push_back({pin_b, pin_b});
    if (!c.sides_told_apart()) c.in_order = true;
    const SongGroups groups = reelcalc::song_groups(list, c);
    const std::string what = "case " + std::to_string(i) + (c.in_order ? ", in order" : ", pins");

    Recorder plain;
    reelcalc::walk_all_plans_apart(groups, c.in_order, plain);
    with_plans += plain.plans.empty() ? 0 : 1;
    const std::int64_t best = random.pick(1, 6);
    for (const SidesLimits& limits : {tables, none}) {
      Recorder listed, bested;
      reelcalc::search_plans_apart(groups, c.in_order, listed, limits);
      EXPECT_EQ(listed.plans, plain.plans) << what;
      reelcalc::best_plans_apart(groups, c.in_order, best, bested, limits);
      EXPECT_EQ(bested.plans, best_of(plain.plans, best)) << what;
      EXPECT_EQ(reelcalc::count_plans_apart(groups, c.in_order, limits).decimal(),
                std::to_string(plain.plans.size()))
          << what;
    }
  }
  EXPECT_GT(with_plans, 100);
}

// A unit pinned to both sides, and a list whose every plan needs a side
// empty, have no plans; the count says 0.
TEST(PlansApart, NoPlanWhereThePinsCannotHold) {
  SongList list;
  RandomLists random(5);
  random.add_songs(list, 4, 0, Durations::kSmall);
  list.MinTime = 0;
  list.MaxTime = 100;
  TapeConstraints c;
  c.together.push_back({1, 3});
  c.side_a.push_back({1, 1});
  c.side_b.push_back({3, 3});
  const SongGroups groups = reelcalc::song_groups(list, c);
  Recorder listed;
  reelcalc::search_plans_apart(groups, false, listed);
  EXPECT_TRUE(listed.plans.empty());
  EXPECT_EQ(reelcalc::count_plans_apart(groups, false).decimal(), "0");
}

}  // namespace
