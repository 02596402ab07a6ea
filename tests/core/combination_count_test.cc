// The one-sided count by each of its ways (over the running totals, by
// halves of the songs, by the fast search) against the plain model of
// support/reference_run.h, on many generated lists whose totals go down as
// well as up, and on lists whose count is known in closed form.
#include "core/combination_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/combination_count_halves.h"
#include "support/plain_numbers.h"
#include "support/random_lists.h"
#include "support/reference_run.h"
#include "support/song_lists.h"

namespace {

using reelcalc::count_combinations;
using reelcalc::count_combinations_by_halves;
using reelcalc::SearchMethod;
using reelcalc::SongList;
using reelcalc::Subset;
using reelcalc::TimeValue;
using reelcalc_test::Durations;
using reelcalc_test::Generated;
using reelcalc_test::numbered_list;
using reelcalc_test::RandomLists;

std::string decimal(Subset value) { return reelcalc_test::plain_decimal(value); }

// The numbers (from 1) of the songs marked in stars.
std::vector<int> star_numbers(const std::vector<bool>& stars) {
  std::vector<int> numbers;
  for (std::size_t k = 0; k < stars.size(); ++k) {
    if (stars[k]) numbers.push_back(static_cast<int>(k) + 1);
  }
  return numbers;
}

// The plain model's count: every subset decoded from its highest song down.
Subset reference_count(const SongList& list) {
  Subset count = 0;
  for (Subset x = reelcalc::all_songs_subset(list.number_of_songs); x >= 1; --x) {
    TimeValue total = 0;
    count += reelcalc::reference_detail::one_side_qualifies(list, x, 0, total) ? 1 : 0;
  }
  return count;
}

// The same without the rule that decoding stops once the running total
// passes MaxTime: where the two differ, a count has to keep that rule.
Subset count_by_final_totals(const SongList& list) {
  Subset count = 0;
  for (Subset x = reelcalc::all_songs_subset(list.number_of_songs); x >= 1; --x) {
    __int128 total = 0;
    bool stars = true;
    for (int y = 1; y <= list.number_of_songs; ++y) {
      const bool in = (x >> (y - 1) & 1) != 0;
      if (in) total += list.All_Songs[y].SecondsDuration;
      if (!in && list.All_Songs[y].starred()) stars = false;
    }
    count += stars && total >= list.MinTime && total <= list.MaxTime ? 1 : 0;
  }
  return count;
}

// Keeps every share of the work a count reports.
class Shares : public reelcalc::CountProgress {
 public:
  void advance(double done) override { seen.push_back(done); }
  std::vector<double> seen;
};

// A list whose totals go down as well as up: small signed times, spans past
// the count over totals, a tape list with deep dips, multiples of 10^9, or
// times near the ends of the time range, where sums may saturate.
struct Case {
  SongList list;
  Durations kind;
  std::string description;
};

Case next_case(RandomLists& random, int case_number) {
  const Durations kinds[] = {Durations::kSigned, Durations::kLongSigned, Durations::kTapeAndDip,
                             Durations::kWideSigned, Durations::kHuge};
  Generated g;
  const Durations kind = kinds[random.pick(0, 4)];
  const int n = static_cast<int>(random.chance(0.3) ? random.pick(0, 4) : random.pick(5, 14));
  const double star_chance = std::vector<double>{0, 0, 0.1, 0.3, 1.0}[random.pick(0, 4)];
  random.add_songs(g.list, n, star_chance, kind);
  random.choose_window(g.list, kind);
  return {g.list, kind, "case " + std::to_string(case_number) + ": " + RandomLists::describe(g)};
}

TEST(SubsetCountDifferential, EveryWayIsThePlainModelsCount) {
  RandomLists random(20270101);
  int counted = 0, rule_mattered = 0, by_halves = 0, halves_short_of_room = 0,
      declined_at_the_edge = 0;
  for (int i = 0; i < 3000; ++i) {
    const Case c = next_case(random, i);
    const SongList& list = c.list;
    const std::string expected = decimal(reference_count(list));
    // As the program counts; with no room for the count over totals; with
    // neither that nor the halves, which leaves the fast search.
    EXPECT_EQ(decimal(count_combinations(list)), expected) << c.description;
    EXPECT_EQ(decimal(count_combinations(list, SearchMethod::kFast, 0)), expected) << c.description;
    EXPECT_EQ(decimal(count_combinations(list, SearchMethod::kFast, 0, 0)), expected)
        << c.description;
    // The halves on their own, with room to spare and with room for a few
    // cells only: they count right or give up. Only times near the ends of
    // the time range, whose sums may saturate, let them give up with room
    // to spare.
    const bool at_the_edge = c.kind == Durations::kHuge;
    const bool open = list.number_of_songs > 0 && list.MinTime <= list.MaxTime;
    for (std::size_t bytes : {std::size_t{1} << 28, std::size_t{200}}) {
      const bool room_to_spare = bytes == std::size_t{1} << 28;
      Shares shares;
      Subset count = 7;
      if (count_combinations_by_halves(list, bytes, &shares, count)) {
        EXPECT_EQ(decimal(count), expected) << c.description << ", " << bytes << " bytes";
        by_halves += expected != "0";
        if (open) {
          ASSERT_FALSE(shares.seen.empty()) << c.description;
          EXPECT_EQ(shares.seen.back(), 1.0) << c.description;
        }
      } else {
        EXPECT_TRUE(at_the_edge || !room_to_spare) << c.description;
        halves_short_of_room += !at_the_edge;
        declined_at_the_edge += at_the_edge && room_to_spare;
      }
      EXPECT_TRUE(std::is_sorted(shares.seen.begin(), shares.seen.end())) << c.description;
    }
    counted += expected != "0";
    rule_mattered += decimal(count_by_final_totals(list)) != expected;
  }
  // The generator must reach the cases that matter.
  EXPECT_GT(counted, 1000);
  EXPECT_GT(by_halves, 1000);
  EXPECT_GT(rule_mattered, 150);
  EXPECT_GT(halves_short_of_room, 300);
  EXPECT_GT(declined_at_the_edge, 100);
}

Subset binomial(int n, int k) {
  if (k < 0 || k > n) return 0;
  Subset value = 1;
  for (int i = 1; i <= k; ++i) value = value * (n - k + i) / i;
  return value;
}

// Subsets of k songs out of n, k from lo to hi, each holding the s starred ones.
Subset subsets_of(int n, int s, int lo, int hi) {
  Subset count = 0;
  for (int k = std::max(lo, 0); k <= hi; ++k) count += binomial(n - s, k - s);
  return count;
}

TEST(SubsetCount, ASongFarBelowZeroCountsByWhereItIsDecoded) {
  // 39 songs of 10^6 seconds and one of -5 * 10^6, MaxTime 3 * 10^6, MinTime
  // far below: the totals span 8 * 10^6 seconds, past the count over totals.
  // Decoded last (song 1), the dip comes too late: no subset may pass three
  // long songs before it. Decoded first (song 40), it lets up to eight
  // through. Without the dip, one to three long songs qualify.
  constexpr TimeValue kLong = 1000000;
  for (int stars : {0, 1, 3}) {
    for (bool dip_first : {false, true}) {
      std::vector<TimeValue> times(39, kLong);
      times.insert(dip_first ? times.end() : times.begin(), -5 * kLong);
      std::vector<bool> starred(40, false);
      for (int k = 0; k < stars; ++k) starred[dip_first ? 4 * k : 39 - 4 * k] = true;
      const SongList list = numbered_list(times, -10 * kLong, 3 * kLong, star_numbers(starred));
      const Subset with_dip = subsets_of(39, stars, 0, dip_first ? 8 : 3);
      const Subset without = subsets_of(39, stars, 1, 3);
      EXPECT_EQ(decimal(count_combinations(list)), decimal(with_dip + without))
          << stars << " starred, the dip " << (dip_first ? "first" : "last");
    }
  }
}

TEST(SubsetCount, AWindowOfDaysOnTheLongestList) {
  // 99 songs of 10^6 seconds between 40 and 60 of them: a span of 6 * 10^7
  // seconds, and about 2^98 subsets, which the halves hold on 51 totals.
  constexpr TimeValue kLong = 1000000;
  for (int stars : {0, 2, 40}) {
    std::vector<bool> starred(99, false);
    for (int k = 0; k < stars; ++k) starred[98 - 2 * k] = true;
    const SongList list = numbered_list(std::vector<TimeValue>(99, kLong), 40 * kLong, 60 * kLong,
                                        star_numbers(starred));
    EXPECT_EQ(decimal(count_combinations(list)), decimal(subsets_of(99, stars, 40, 60)))
        << stars << " starred";
  }
}

}  // namespace
