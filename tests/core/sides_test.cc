// Planning both sides: the listing, the best order and the count against
// the plain walk over every assignment, on many generated lists, and a few
// cases worked out by hand.
#include "core/sides.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/pair_tables.h"
#include "core/plan_count_halves.h"
#include "core/reachable_max_time.h"
#include "support/plain_numbers.h"
#include "support/random_lists.h"
#include "support/song_lists.h"
#include "text/song_list_reader.h"

namespace {

using reelcalc::best_plans;
using reelcalc::count_plans;
using reelcalc::count_plans_by_halves;
using reelcalc::PlanCountMethod;
using reelcalc::PlanSink;
using reelcalc::search_plans;
using reelcalc::SidesLimits;
using reelcalc::SongList;
using reelcalc::Subset;
using reelcalc::TimeValue;
using reelcalc::walk_all_plans;
using reelcalc::WideCount;
using reelcalc_test::decimal_half;
using reelcalc_test::decimal_minus;
using reelcalc_test::decimal_plus_one;
using reelcalc_test::decimal_power;
using reelcalc_test::decimal_times;
using reelcalc_test::Durations;
using reelcalc_test::numbered_list;

constexpr TimeValue kTimeMax = std::numeric_limits<TimeValue>::max();

struct Plan {
  Subset a, b;
  std::vector<int> tape_a, tape_b;
  TimeValue total_a, total_b;
  bool operator==(const Plan& other) const {
    return a == other.a && b == other.b && tape_a == other.tape_a && tape_b == other.tape_b &&
           total_a == other.total_a && total_b == other.total_b;
  }
};

std::string songs_text(const std::vector<int>& tape) {
  std::string text;
  for (int song : tape) text += (text.empty() ? "" : ",") + std::to_string(song);
  return text;
}

// "A 3,1 (5) | B 2 (4)", for failure messages and hand-made cases.
std::string text_of(const Plan& plan) {
  return "A " + songs_text(plan.tape_a) + " (" + std::to_string(plan.total_a) + ") | B " +
         songs_text(plan.tape_b) + " (" + std::to_string(plan.total_b) + ")";
}

std::vector<std::string> texts_of(const std::vector<Plan>& plans) {
  std::vector<std::string> texts;
  for (const Plan& plan : plans) texts.push_back(text_of(plan));
  return texts;
}

// Keeps every plan, and ends the search after `stop` of them (0: never).
class Recorder : public PlanSink {
 public:
  explicit Recorder(std::int64_t stop = 0) : stop_(stop) {}
  bool take(Subset a, const int* songs_a, int count_a, TimeValue total_a, Subset b,
            const int* songs_b, int count_b, TimeValue total_b) override {
    plans.push_back({a, b, std::vector<int>(songs_a, songs_a + count_a),
                     std::vector<int>(songs_b, songs_b + count_b), total_a, total_b});
    return static_cast<std::int64_t>(plans.size()) != stop_;
  }
  std::vector<Plan> plans;

 private:
  std::int64_t stop_;
};

// The numbers (from 1) of the songs marked in stars.
std::vector<int> star_numbers(const std::vector<bool>& stars) {
  std::vector<int> numbers;
  for (std::size_t k = 0; k < stars.size(); ++k) {
    if (stars[k]) numbers.push_back(static_cast<int>(k) + 1);
  }
  return numbers;
}

// The plain walk's plans, all of them.
std::vector<Plan> reference(const SongList& list) {
  Recorder all;
  walk_all_plans(list, all);
  return all.plans;
}

// The reference plans in the best order, at most `best` of them.
std::vector<Plan> best_of(std::vector<Plan> plans, std::int64_t best) {
  auto sum = [](const Plan& p) { return static_cast<__int128>(p.total_a) + p.total_b; };
  auto gap = [](const Plan& p) {
    const __int128 d = static_cast<__int128>(p.total_a) - p.total_b;
    return d < 0 ? -d : d;
  };
  std::stable_sort(plans.begin(), plans.end(), [&](const Plan& p, const Plan& q) {
    if (sum(p) != sum(q)) return sum(p) > sum(q);
    return gap(p) < gap(q);
  });
  if (best < 0) best = 0;
  if (static_cast<std::int64_t>(plans.size()) > best) plans.resize(best);
  return plans;
}

struct Case {
  SongList list;
  SidesLimits limits;
  std::int64_t stop = 0;  // the sink ends the listing after this many plans
  std::int64_t best = 0;
  std::string description;
};

class CaseGenerator {
 public:
  explicit CaseGenerator(std::uint64_t seed) : random_(seed) {}

  Case next(int case_number) {
    Case c;
    // Real tape times make large tables: fewer of those, and on fewer songs.
    const Durations kind = chance(0.15)      ? Durations::kTape
                           : chance(0.12)    ? Durations::kHugeUp
                           : pick(1, 2) == 1 ? Durations::kSmall
                                             : Durations::kZeros;
    const int n = static_cast<int>(kind == Durations::kTape ? pick(0, 8) : pick(0, 10));
    const double star_chance = std::vector<double>{0, 0, 0.15, 0.4, 1.0}[pick(0, 4)];
    std::vector<TimeValue> times;
    std::vector<bool> stars;
    for (int k = 0; k < n; ++k) {
      times.push_back(random_.duration(kind));
      stars.push_back(chance(star_chance));
    }
    TimeValue lo = 0, hi = 0;
    choose_window(times, kind, lo, hi);
    c.list = numbered_list(times, lo, hi, star_numbers(stars));
    // The tables as they are, none at all, room for small ones only, or
    // for the last row of pairs and the tables of single totals but not
    // for every row of pairs.
    switch (pick(0, 4)) {
      case 0:
        c.limits.table_bytes = 0;
        break;
      case 1:
        c.limits.table_bytes = 4096;
        break;
      case 2:
        if (hi >= 0 && hi < 100000) {
          const std::size_t single = (n + 1) * ((hi + 1) / 64 + 1 + (2 * hi) / 64 + 1) * 8;
          c.limits.table_bytes =
              reelcalc::PairTables::bytes_needed(n, hi, reelcalc::PairTables::Keep::kLastRow) +
              single;
        }
        break;
      default:
        break;
    }
    c.stop = std::vector<std::int64_t>{0, 0, 1, pick(2, 30)}[pick(0, 3)];
    c.best = std::vector<std::int64_t>{1, pick(2, 20), 1000000, 0}[pick(0, 3)];
    c.description = "case " + std::to_string(case_number) + ": window " + std::to_string(lo) +
                    ".." + std::to_string(hi) + ", table bytes " +
                    std::to_string(c.limits.table_bytes) + ", songs";
    for (int k = 0; k < n; ++k) {
      c.description += std::string(" ") + (stars[k] ? "*" : "") + std::to_string(times[k]);
    }
    return c;
  }

 private:
  std::int64_t pick(std::int64_t lo, std::int64_t hi) { return random_.pick(lo, hi); }
  bool chance(double p) { return random_.chance(p); }

  // The total of a random subset: a value some side really reaches.
  TimeValue some_total(const std::vector<TimeValue>& times) {
    TimeValue total = 0;
    for (TimeValue t : times) {
      if (chance(0.4)) total = reelcalc::add_saturated(total, t);
    }
    return total;
  }

  void choose_window(const std::vector<TimeValue>& times, Durations kind, TimeValue& lo,
                     TimeValue& hi) {
    const TimeValue step = kind == Durations::kTape ? 60 : 2;
    const TimeValue a = reelcalc::add_saturated(some_total(times), pick(-step, step));
    const TimeValue b = reelcalc::add_saturated(some_total(times), pick(-step, step));
    switch (pick(0, 7)) {
      case 0:  // around two reachable totals
      case 1:
        lo = std::min(a, b);
        hi = std::max(a, b);
        break;
      case 2:  // a single second
        lo = hi = some_total(times);
        break;
      case 3:  // upside down: nothing passes
        lo = reelcalc::add_saturated(std::max(a, b), 1);
        hi = std::min(a, b);
        break;
      case 4:  // from zero, or from below it
        lo = -pick(0, 1) * pick(1, 1000);
        hi = std::max<TimeValue>(a, 0);
        break;
      case 5:  // a top far past any table
        lo = a;
        hi = kTimeMax - pick(0, 1) * pick(0, 1000000);
        break;
      case 6:  // everything
        lo = std::numeric_limits<TimeValue>::min();
        hi = kTimeMax;
        break;
      default:  // a narrow window
        lo = a;
        hi = reelcalc::add_saturated(a, pick(0, 3));
        break;
    }
  }

  reelcalc_test::RandomLists random_;
};

// Checks each plan against the rules directly.
void expect_plans_follow_rules(const SongList& list, const std::vector<Plan>& plans,
                               const std::string& description) {
  for (const Plan& plan : plans) {
    SCOPED_TRACE(description + ": " + text_of(plan));
    EXPECT_EQ(plan.a & plan.b, Subset{0});
    ASSERT_FALSE(plan.tape_a.empty());
    ASSERT_FALSE(plan.tape_b.empty());
    EXPECT_GT(plan.tape_a[0], plan.tape_b[0]);  // A holds the highest song
    for (int s = 0; s < 2; ++s) {
      const std::vector<int>& tape = s == 0 ? plan.tape_a : plan.tape_b;
      const Subset x = s == 0 ? plan.a : plan.b;
      const TimeValue total = s == 0 ? plan.total_a : plan.total_b;
      EXPECT_TRUE(std::is_sorted(tape.rbegin(), tape.rend()));
      TimeValue sum = 0;
      Subset bits = 0;
      for (int song : tape) {
        sum = reelcalc::add_saturated(sum, list.All_Songs[song].SecondsDuration);
        bits |= Subset{1} << (song - 1);
      }
      EXPECT_EQ(bits, x);
      EXPECT_EQ(sum, total);
      EXPECT_LE(list.MinTime, total);
      EXPECT_LE(total, list.MaxTime);
    }
    for (int k = 1; k <= list.number_of_songs; ++k) {
      if (list.All_Songs[k].starred()) {
        EXPECT_NE((plan.a | plan.b) >> (k - 1) & 1, Subset{0});
      }
    }
  }
}

// Where a plan comes in the listing order: song by song from the highest,
// 0 on A, 1 on B, 2 off the tape.
std::vector<int> walk_key(const Plan& plan, int n) {
  std::vector<int> key;
  for (int y = n; y >= 1; --y) {
    const Subset bit = Subset{1} << (y - 1);
    key.push_back((plan.a & bit) != 0 ? 0 : (plan.b & bit) != 0 ? 1 : 2);
  }
  return key;
}

void expect_listing_order(const SongList& list, const std::vector<Plan>& plans,
                          const std::string& description) {
  for (std::size_t i = 1; i < plans.size(); ++i) {
    EXPECT_LT(walk_key(plans[i - 1], list.number_of_songs),
              walk_key(plans[i], list.number_of_songs))
        << description << ": " << text_of(plans[i - 1]) << " before " << text_of(plans[i]);
  }
}

void expect_best_order(const SongList& list, const std::vector<Plan>& plans,
                       const std::string& description) {
  auto key = [&](const Plan& p) {
    const __int128 sum = static_cast<__int128>(p.total_a) + p.total_b;
    const __int128 gap = p.total_a > p.total_b ? static_cast<__int128>(p.total_a) - p.total_b
                                               : static_cast<__int128>(p.total_b) - p.total_a;
    return std::make_tuple(-sum, gap, walk_key(p, list.number_of_songs));
  };
  for (std::size_t i = 1; i < plans.size(); ++i) {
    EXPECT_LT(key(plans[i - 1]), key(plans[i]))
        << description << ": " << text_of(plans[i - 1]) << " before " << text_of(plans[i]);
  }
}

TEST(SidesDifferential, ListingIsThePlainWalksPlansInItsOrder) {
  CaseGenerator generator(20261224);
  int with_plans = 0, stopped = 0;
  for (int i = 0; i < 1500; ++i) {
    const Case c = generator.next(i);
    std::vector<Plan> expected = reference(c.list);
    const std::size_t all = expected.size();
    if (c.stop > 0 && static_cast<std::int64_t>(all) > c.stop) expected.resize(c.stop);
    Recorder fast(c.stop);
    search_plans(c.list, fast, c.limits);
    ASSERT_EQ(texts_of(fast.plans), texts_of(expected)) << c.description;
    ASSERT_TRUE(fast.plans == expected) << c.description;
    expect_plans_follow_rules(c.list, fast.plans, c.description);
    expect_listing_order(c.list, fast.plans, c.description);
    with_plans += all > 0;
    stopped += expected.size() < all;
  }
  // The generator must reach the cases that matter.
  EXPECT_GT(with_plans, 500);
  EXPECT_GT(stopped, 100);
}

TEST(SidesDifferential, BestIsThePlainWalksPlansSorted) {
  CaseGenerator generator(20261225);
  int with_plans = 0, cut = 0;
  for (int i = 0; i < 1500; ++i) {
    const Case c = generator.next(i);
    const std::vector<Plan> all = reference(c.list);
    std::vector<Plan> expected = best_of(all, c.best);
    if (c.stop > 0 && static_cast<std::int64_t>(expected.size()) > c.stop) expected.resize(c.stop);
    Recorder fast(c.stop);
    best_plans(c.list, c.best, fast, c.limits);
    ASSERT_EQ(texts_of(fast.plans), texts_of(expected)) << c.description << ", best " << c.best;
    ASSERT_TRUE(fast.plans == expected) << c.description;
    expect_best_order(c.list, fast.plans, c.description);
    with_plans += !all.empty();
    cut += expected.size() < all.size() && !expected.empty();
  }
  EXPECT_GT(with_plans, 500);
  EXPECT_GT(cut, 200);
}

TEST(SidesDifferential, CountIsTheNumberOfPlainWalkPlans) {
  CaseGenerator generator(20261226);
  int with_plans = 0;
  for (int i = 0; i < 1500; ++i) {
    const Case c = generator.next(i);
    const std::size_t expected = reference(c.list).size();
    EXPECT_EQ(count_plans(c.list, c.limits).decimal(), std::to_string(expected)) << c.description;
    with_plans += expected > 0;
  }
  EXPECT_GT(with_plans, 500);
}

TEST(SidesDifferential, CountOnLongListsNeedsEveryModulus) {
  // Past 40 songs 3^n passes 2^64 and the count is joined from several
  // moduli. Songs longer than MaxTime fit no side, so padding a list with
  // them changes nothing but the number of songs.
  CaseGenerator generator(20261227);
  int checked = 0;
  for (int i = 0; checked < 300; ++i) {
    Case c = generator.next(i);
    if (c.list.MaxTime > 200 || c.list.MaxTime < 0) continue;
    const std::size_t expected = reference(c.list).size();
    const int pad = 31 + i % 59;
    for (int k = 0; k < pad && c.list.number_of_songs < reelcalc::kMaxSongs; ++k) {
      c.list.All_Songs.push_back({"Long\n", c.list.MaxTime + 1 + k});
      ++c.list.number_of_songs;
    }
    EXPECT_EQ(count_plans(c.list, c.limits).decimal(), std::to_string(expected))
        << c.description << ", and " << pad << " songs too long";
    ++checked;
  }
}

// Keeps every share of the work a count reports.
class Shares : public reelcalc::CountProgress {
 public:
  void advance(double done) override { seen.push_back(done); }
  std::vector<double> seen;
};

void expect_shares_in_order(const std::vector<double>& seen, const std::string& what) {
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << what;
  for (double done : seen) {
    EXPECT_GE(done, 0) << what;
    EXPECT_LE(done, 1) << what;
  }
}

const char* name_of(PlanCountMethod method) {
  switch (method) {
    case PlanCountMethod::kCheapest:
      return "cheapest";
    case PlanCountMethod::kTable:
      return "table";
    case PlanCountMethod::kHalves:
      return "halves";
    case PlanCountMethod::kWalk:
      return "walk";
  }
  return "?";
}

TEST(SidesDifferential, EachCountMethodIsTheNumberOfPlainWalkPlans) {
  CaseGenerator generator(20261229);
  int with_plans = 0, from_zero = 0, by_halves = 0, halves_short_of_room = 0;
  for (int i = 0; i < 1500; ++i) {
    const Case c = generator.next(i);
    const std::string expected = std::to_string(reference(c.list).size());
    for (PlanCountMethod method :
         {PlanCountMethod::kTable, PlanCountMethod::kHalves, PlanCountMethod::kWalk}) {
      EXPECT_EQ(count_plans(c.list, c.limits, nullptr, method).decimal(), expected)
          << c.description << ", by " << name_of(method);
    }
    // The halves on their own, with room to spare and with room for a few
    // cells only: they count right or give up, and give up only for want
    // of room or on sums that reach the largest time value.
    const SongList reach = reelcalc::with_reachable_max_time(c.list);
    for (std::size_t bytes : {std::size_t{1} << 30, std::size_t{256}}) {
      Shares shares;
      WideCount count;
      if (count_plans_by_halves(reach, bytes, &shares, count)) {
        EXPECT_EQ(count.decimal(), expected) << c.description << ", " << bytes << " bytes";
        by_halves += expected != "0";
      } else {
        EXPECT_TRUE(bytes < (std::size_t{1} << 30) || reach.MaxTime == kTimeMax) << c.description;
        halves_short_of_room += bytes < (std::size_t{1} << 30);
      }
      expect_shares_in_order(shares.seen, c.description);
    }
    with_plans += expected != "0";
    from_zero += expected != "0" && c.list.MinTime <= 0;
  }
  EXPECT_GT(with_plans, 500);
  EXPECT_GT(from_zero, 50);  // empty sides would count there
  EXPECT_GT(by_halves, 500);
  EXPECT_GT(halves_short_of_room, 100);
}

TEST(SidesDifferential, CountByHalvesOnListsOfManyEqualTotals) {
  // 11 to 13 songs of a few seconds or none: halves of six songs and more,
  // whose placements meet on the same totals again and again, with stars
  // and windows from zero, where a side of zero-length songs is not empty.
  std::mt19937_64 random(20261230);
  auto pick = [&](TimeValue lo, TimeValue hi) {
    return std::uniform_int_distribution<TimeValue>(lo, hi)(random);
  };
  int with_plans = 0;
  for (int i = 0; i < 18; ++i) {
    const int n = 11 + i % 3;
    std::vector<TimeValue> times;
    std::vector<bool> stars;
    const bool few_seconds = i % 2 == 0;
    for (int k = 0; k < n; ++k) {
      times.push_back(few_seconds ? pick(0, 9) : pick(0, 3) * pick(0, 1));
      stars.push_back(pick(0, 9) < i % 3);
    }
    const TimeValue lo = (few_seconds ? std::vector<TimeValue>{-3, 0, 4, 9}
                                      : std::vector<TimeValue>{-3, 0, 1, 2})[i / 2 % 4];
    const SongList list = numbered_list(times, lo, lo + pick(0, 12), star_numbers(stars));
    const std::string what = "list " + std::to_string(i);
    const std::string expected = std::to_string(reference(list).size());
    EXPECT_EQ(count_plans(list, {}, nullptr, PlanCountMethod::kHalves).decimal(), expected) << what;
    WideCount count;
    ASSERT_TRUE(count_plans_by_halves(list, std::size_t{64} << 20, nullptr, count)) << what;
    EXPECT_EQ(count.decimal(), expected) << what;
    with_plans += expected != "0";
  }
  EXPECT_GT(with_plans, 12);
}

TEST(SidesDifferential, HalvesAgreeWithTheTableOnListsTooLongForThePlainWalk) {
  // 20 to 26 songs of tape times, zero-length ones and stars among them:
  // the count's table and the halves, each worked out its own way.
  std::mt19937_64 random(20261231);
  auto pick = [&](TimeValue lo, TimeValue hi) {
    return std::uniform_int_distribution<TimeValue>(lo, hi)(random);
  };
  for (int i = 0; i < 6; ++i) {
    const int n = 20 + 2 * i % 7;
    std::vector<TimeValue> times;
    std::vector<bool> stars;
    TimeValue sum = 0;
    for (int k = 0; k < n; ++k) {
      times.push_back(k % 9 == 4 ? 0 : pick(120, 390));
      stars.push_back(i % 2 == 1 && k % 8 == 2);
      sum += times.back();
    }
    // Sides of about a third of the songs each, or anything up to that.
    const TimeValue hi = sum / 3, lo = i < 4 ? hi - 30 * (1 + i % 3) : 0;
    const SongList list = numbered_list(times, lo, hi, star_numbers(stars));
    const std::string what =
        "list " + std::to_string(i) + ", window " + std::to_string(lo) + ".." + std::to_string(hi);
    const WideCount table = count_plans(list, {}, nullptr, PlanCountMethod::kTable);
    EXPECT_FALSE(table.is_zero()) << what;
    WideCount halves;
    ASSERT_TRUE(count_plans_by_halves(list, std::size_t{256} << 20, nullptr, halves)) << what;
    EXPECT_EQ(halves.decimal(), table.decimal()) << what;
  }
}

TEST(SidesDifferential, EveryCountTellsHowFarItHasCome) {
  // The table, song by song and modulus by modulus: 45 songs need two.
  {
    Shares table;
    const SongList list = numbered_list(std::vector<TimeValue>(45, 1), 3, 9);
    count_plans(list, {}, &table, PlanCountMethod::kTable);
    EXPECT_GT(table.seen.size(), 80u);
    expect_shares_in_order(table.seen, "table");
    EXPECT_GT(table.seen.back(), 0.95);
  }
  // Enough plans for the walk to report many times along the way.
  const SongList list = numbered_list({1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 4}, 3, 9);
  SidesLimits none;
  none.count_bytes = 0;
  Shares walk, halves;
  const WideCount walked = count_plans(list, none, &walk, PlanCountMethod::kWalk);
  EXPECT_EQ(walked.decimal(), count_plans(list, {}, nullptr, PlanCountMethod::kTable).decimal());
  EXPECT_GT(walk.seen.size(), 10u);
  expect_shares_in_order(walk.seen, "walk");
  EXPECT_GT(walk.seen.back(), 0.5);
  count_plans(list, {}, &halves, PlanCountMethod::kHalves);
  expect_shares_in_order(halves.seen, "halves");
  ASSERT_FALSE(halves.seen.empty());
  EXPECT_EQ(halves.seen.back(), 1.0);
}

TEST(SidesDifferential, MethodsAgreeOnListsTooLongForThePlainWalk) {
  // 15 to 17 songs of real length: the count's table, the listing walk on
  // the pair tables, and the best order against the sorted listing, each
  // worked out another way.
  std::mt19937_64 random(20261228);
  for (int i = 0; i < 6; ++i) {
    const int n = 15 + i % 3;
    std::vector<TimeValue> times;
    std::vector<bool> stars;
    TimeValue sum = 0;
    for (int k = 0; k < n; ++k) {
      times.push_back(std::uniform_int_distribution<TimeValue>(120, 390)(random));
      stars.push_back(i % 2 == 1 && k % 7 == 3);
      sum += times.back();
    }
    // Two sides that hold about a third of the songs each.
    const TimeValue hi = sum / 3, lo = hi - 20 * (1 + i % 3);
    const SongList list = numbered_list(times, lo, hi, star_numbers(stars));
    const std::string what =
        "list " + std::to_string(i) + ", window " + std::to_string(lo) + ".." + std::to_string(hi);
    Recorder listing;
    search_plans(list, listing);
    ASSERT_GT(listing.plans.size(), 1000u) << what;
    expect_plans_follow_rules(list, listing.plans, what);
    expect_listing_order(list, listing.plans, what);
    EXPECT_EQ(count_plans(list).decimal(), std::to_string(listing.plans.size())) << what;
    Recorder best;
    best_plans(list, 500, best);
    ASSERT_EQ(texts_of(best.plans), texts_of(best_of(listing.plans, 500))) << what;
    expect_best_order(list, best.plans, what);
  }
}

TEST(SidesCount, ZeroLengthSongsFarPastTwoTo128) {
  // n zero-length songs, s of them starred, window 0..0: stars on A or B,
  // the others on A, B or off; then take off an empty A (every song on B or
  // off, the stars on B), the same for B, and add back both empty (no stars).
  // Each plan is two of these ordered pairs.
  for (int n : {2, 40, 41, 64, 81, 99}) {
    for (int s : {0, 1, 5}) {
      if (s > n) continue;
      std::vector<TimeValue> times(n, 0);
      std::vector<bool> stars(n, false);
      for (int k = 0; k < s; ++k) stars[n - 1 - 3 * k] = true;
      const SongList list = numbered_list(times, 0, 0, star_numbers(stars));
      std::string ordered = decimal_power(3, n - s);
      for (int k = 0; k < s; ++k) ordered = decimal_times(ordered, 2);
      ordered = decimal_minus(ordered, decimal_times(decimal_power(2, n - s), 2));
      if (s == 0) ordered = decimal_plus_one(ordered);
      EXPECT_EQ(count_plans(list).decimal(), decimal_half(ordered))
          << n << " songs, " << s << " stars";
    }
  }
  // Two one-second songs that never share a side under a window of 0..1,
  // and 97 zero-length songs: (s1, s2) take 7 of their 9 places; A empty
  // leaves 3 of them (neither on A, not both on B) and 2 places for each
  // zero-length song.
  {
    std::vector<TimeValue> times(97, 0);
    times.push_back(1);
    times.push_back(1);
    const std::string ordered =
        decimal_plus_one(decimal_minus(decimal_times(decimal_power(3, 97), 7),
                                       decimal_times(decimal_times(decimal_power(2, 97), 3), 2)));
    EXPECT_EQ(count_plans(numbered_list(times, 0, 1)).decimal(), decimal_half(ordered));
  }
  // 3^99 / 2 is past 2^128 (about 3.4e38): the count needs every modulus.
  EXPECT_GT(count_plans(numbered_list(std::vector<TimeValue>(99, 0), 0, 0)).decimal().size(), 39u);
}

unsigned __int128 binomial(int n, int k) {
  if (k < 0 || k > n) return 0;
  unsigned __int128 value = 1;
  for (int i = 1; i <= k; ++i) value = value * (n - k + i) / i;
  return value;
}

// Ordered pairs of disjoint sides of p and q songs out of n, s of them
// starred, with every star on one of the two.
unsigned __int128 ordered_sides(int n, int s, int p, int q) {
  unsigned __int128 pairs = 0;
  for (int on_a = 0; on_a <= s; ++on_a) {
    pairs += binomial(s, on_a) * binomial(n - s, p - on_a) *
             binomial(n - s - (p - on_a), q - (s - on_a));
  }
  return pairs;
}

TEST(SidesCount, SidesOfWholeSongsPastTheTable) {
  // n songs of 10^6 seconds each, s of them starred, both sides in
  // [lo, hi] songs: far past any table of pairs of totals, so the count
  // goes by halves, whose cells fall on a few totals however many songs.
  constexpr TimeValue kLong = 1000000;
  struct {
    int n, s, lo, hi;
  } cases[] = {
      {30, 0, 10, 10}, {30, 3, 1, 4}, {28, 0, 0, 3}, {28, 5, 0, 2}, {40, 2, 3, 5}, {80, 0, 1, 2},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.n) + " songs, " + std::to_string(c.s) +
                             " starred, sides of " + std::to_string(c.lo) + " to " +
                             std::to_string(c.hi);
    unsigned __int128 ordered = 0;
    for (int p = std::max(c.lo, 1); p <= c.hi; ++p) {
      for (int q = std::max(c.lo, 1); q <= c.hi; ++q) ordered += ordered_sides(c.n, c.s, p, q);
    }
    std::vector<bool> stars(c.n, false);
    for (int k = 0; k < c.s; ++k) stars[c.n - 1 - 3 * k] = true;
    const SongList list = numbered_list(std::vector<TimeValue>(c.n, kLong), c.lo * kLong,
                                        c.hi * kLong, star_numbers(stars));
    EXPECT_EQ(count_plans(list).decimal(), reelcalc_test::plain_decimal(ordered / 2)) << what;
  }
}

TEST(SidesCount, ZeroLengthSongsBesideLongOnesPastTheTable) {
  // z zero-length songs (sz of them starred) and m songs of 10^6 seconds.
  // Sides of exactly one long song: the long ones take m (m - 1) ordered
  // places, each zero-length song 3 (a star 2). Sides of at most one: the
  // long ones take T = 1 + 2m + m (m - 1); take off those with A empty (the
  // long ones off or one on B, the zero-length ones on B or off, the stars
  // on B), the same for B, and add back both empty (no star).
  constexpr TimeValue kLong = 1000000;
  auto power = [](unsigned __int128 base, int exponent) {
    unsigned __int128 value = 1;
    while (exponent-- > 0) value *= base;
    return value;
  };
  struct {
    int z, sz, m;
  } cases[] = {{30, 0, 10}, {30, 2, 10}, {20, 20, 4}, {44, 1, 6}};
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.z) + " zero-length songs, " + std::to_string(c.sz) +
                             " starred, " + std::to_string(c.m) + " long";
    std::vector<TimeValue> times(c.z, 0);
    std::vector<bool> stars(c.z, false);
    for (int k = 0; k < c.sz; ++k) stars[k] = true;
    times.insert(times.end(), c.m, kLong);
    stars.insert(stars.end(), c.m, false);
    const unsigned __int128 zeros = power(3, c.z - c.sz) * power(2, c.sz);
    const unsigned __int128 m = c.m;
    EXPECT_EQ(count_plans(numbered_list(times, kLong, kLong, star_numbers(stars))).decimal(),
              reelcalc_test::plain_decimal(m * (m - 1) * zeros / 2))
        << what << ", one long song a side";
    const unsigned __int128 a_empty = (1 + m) * power(2, c.z - c.sz);
    const unsigned __int128 ordered =
        (1 + 2 * m + m * (m - 1)) * zeros - 2 * a_empty + (c.sz == 0 ? 1 : 0);
    EXPECT_EQ(count_plans(numbered_list(times, 0, kLong, star_numbers(stars))).decimal(),
              reelcalc_test::plain_decimal(ordered / 2))
        << what << ", at most one long song a side";
  }
}

TEST(SidesCount, NoPlanWithoutTwoSongsOrAnOpenWindow) {
  struct {
    SongList list;
    const char* what;
  } cases[] = {
      {numbered_list({}, 0, 100), "no song"},
      {numbered_list({5}, 0, 100), "one song"},
      {numbered_list({5, 5, 5}, 10, 9), "MinTime > MaxTime"},
      {numbered_list({0, 0}, -10, -1), "MaxTime below zero"},
      {numbered_list({5, 5, 200}, 0, 100, {3}), "a star too long for any side"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(count_plans(c.list).decimal(), "0") << c.what;
    Recorder listing, best;
    search_plans(c.list, listing);
    best_plans(c.list, 10, best);
    EXPECT_TRUE(listing.plans.empty()) << c.what;
    EXPECT_TRUE(best.plans.empty()) << c.what;
  }
}

struct HandCase {
  const char* what;
  SongList list;
  std::int64_t best;
  std::vector<std::string> listing;
  std::vector<std::string> best_order;
};

TEST(SidesHandMade, PlansAsWorkedOut) {
  const HandCase cases[] = {
      {"three one-second songs, each side one of them",
       numbered_list({1, 1, 1}, 1, 1),
       10,
       {"A 3 (1) | B 2 (1)", "A 3 (1) | B 1 (1)", "A 2 (1) | B 1 (1)"},
       {"A 3 (1) | B 2 (1)", "A 3 (1) | B 1 (1)", "A 2 (1) | B 1 (1)"}},
      {"best moves the fullest plan up, ties in listing order",
       numbered_list({5, 1, 1}, 1, 5),
       3,
       {"A 3,2 (2) | B 1 (5)", "A 3 (1) | B 2 (1)", "A 3 (1) | B 1 (5)", "A 2 (1) | B 1 (5)"},
       {"A 3,2 (2) | B 1 (5)", "A 3 (1) | B 1 (5)", "A 2 (1) | B 1 (5)"}},
      {"a zero-length song goes either way, the star must be placed",
       numbered_list({0, 3, 3}, 3, 3, {2}),
       2,
       {"A 3,1 (3) | B 2 (3)", "A 3 (3) | B 2,1 (3)", "A 3 (3) | B 2 (3)"},
       {"A 3,1 (3) | B 2 (3)", "A 3 (3) | B 2,1 (3)"}},
      {"a zero-length song alone is a side when the window starts at 0",
       numbered_list({0, 0}, -5, 0),
       5,
       {"A 2 (0) | B 1 (0)"},
       {"A 2 (0) | B 1 (0)"}},
      {"a plan and a mirrored one of the same totals keep the listing order",
       numbered_list({1, 2, 1}, 1, 2),
       10,
       {"A 3,1 (2) | B 2 (2)", "A 3 (1) | B 2 (2)", "A 3 (1) | B 1 (1)", "A 2 (2) | B 1 (1)"},
       {"A 3,1 (2) | B 2 (2)", "A 3 (1) | B 2 (2)", "A 2 (2) | B 1 (1)", "A 3 (1) | B 1 (1)"}},
  };
  for (const HandCase& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder listing, best;
    search_plans(c.list, listing);
    best_plans(c.list, c.best, best);
    EXPECT_EQ(texts_of(listing.plans), c.listing);
    EXPECT_EQ(texts_of(best.plans), c.best_order);
    // The plain walk agrees with the cases worked out by hand.
    EXPECT_EQ(texts_of(reference(c.list)), texts_of(listing.plans));
  }
}

}  // namespace
