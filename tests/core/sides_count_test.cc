// Counting two-sided plans at the edges of its ways: lists counted apart by
// a plain table of Python integers, the table's admission at its limits,
// the window's minimum cutting the table down, and every way and width of
// cells against the others on generated lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/plan_count_halves.h"
#include "core/plan_count_table.h"
#include "core/questions.h"
#include "core/reachable_max_time.h"
#include "core/request.h"
#include "core/sides.h"
#include "support/song_lists.h"

namespace {

using reelcalc::count_plans;
using reelcalc::count_plans_by_table;
using reelcalc::PlanCountMethod;
using reelcalc::PlanSink;
using reelcalc::PlanTable;
using reelcalc::SidesLimits;
using reelcalc::SongList;
using reelcalc::Subset;
using reelcalc::TimeValue;
using reelcalc::WideCount;
using reelcalc_test::numbered_list;

// The list as count_plans hands it to its ways.
SongList prepared(const SongList& list) {
  return reelcalc::in_common_units(reelcalc::with_reachable_max_time(list));
}

// 31 songs of 660 + (13 k^2 mod 841) seconds, k = 1..31.
std::vector<TimeValue> edge_songs() {
  std::vector<TimeValue> times;
  for (TimeValue k = 1; k <= 31; ++k) times.push_back(660 + (13 * k * k) % 841);
  return times;
}

TEST(SidesCountEdge, ListsAtTheTablesEdgeAsAPlainTableCountsThem) {
  // Where the count's table of 64-bit cells stops: the first one second
  // past it, the second the same sides with a pause of 4 seconds. The
  // numbers are from tests/core/count_reference.py, a table of Python
  // integers.
  struct {
    TimeValue max_time, gap;
    const char* expected;
  } cases[] = {
      {193 * 60 + 4, 0, "96705422754204"},
      {193 * 60, 4, "94206543897604"},
  };
  for (const auto& c : cases) {
    const SongList list = reelcalc::with_gaps(numbered_list(edge_songs(), 0, c.max_time), c.gap);
    EXPECT_EQ(count_plans(list).decimal(), c.expected)
        << "MaxTime " << c.max_time << ", gap " << c.gap;
  }
}

TEST(SidesCountEdge, TheTableIsAdmittedUpToItsDocumentedLimits) {
  // With the default 512 MiB, (MaxTime + 1)(MaxTime + 2) / 2 cells of 8
  // bytes serve up to 193:03, of 4 bytes up to 273:02, of 2 up to 386:08,
  // of 1 up to 546:06; one second past the last, none does. Sides from 0:
  // the window's minimum cuts nothing.
  struct {
    TimeValue max_time;
    int bits;
  } cases[] = {{11583, 64}, {11584, 32}, {16382, 32}, {16383, 16},
               {23168, 16}, {23169, 8},  {32766, 8},  {32767, 0}};
  const std::size_t bytes = SidesLimits{}.count_bytes;
  for (const auto& c : cases) {
    std::vector<TimeValue> times;
    for (TimeValue k = 0; k < 40; ++k) times.push_back(1700 + k);
    const SongList list = numbered_list(times, 0, c.max_time);
    const PlanTable table = reelcalc::plan_table(prepared(list), bytes);
    EXPECT_EQ(table.cell_bits, c.bits) << "MaxTime " << c.max_time;
    const double cells = (c.max_time + 1.0) * (c.max_time + 2.0) / 2;
    if (table.fits()) {
      EXPECT_EQ(table.bytes, cells * c.bits / 8) << "MaxTime " << c.max_time;
      EXPECT_LE(table.bytes, static_cast<double>(bytes)) << "MaxTime " << c.max_time;
    } else {
      EXPECT_GT(table.bytes, static_cast<double>(bytes)) << "MaxTime " << c.max_time;
    }
  }
}

TEST(SidesCountEdge, PastEachWidthTheTableTakesNarrowerCellsAndCountsAlike) {
  // A limit that 64-bit cells just fit at MaxTime 150 and not at 151: the
  // count by the table is the same on both sides of the edge, in 64 bits,
  // then in 32.
  const std::size_t bytes = 151 * 152 / 2 * 8;
  for (TimeValue max_time : {150, 151}) {
    const SongList list = numbered_list({31, 47, 52, 60, 18, 75, 33, 41, 29, 66, 58}, 0, max_time);
    SidesLimits limits;
    limits.count_bytes = bytes;
    const PlanTable table = reelcalc::plan_table(prepared(list), bytes);
    EXPECT_EQ(table.cell_bits, max_time == 150 ? 64 : 32);
    EXPECT_EQ(count_plans(list, limits, nullptr, PlanCountMethod::kTable).decimal(),
              count_plans(list, {}, nullptr, PlanCountMethod::kWalk).decimal())
        << "MaxTime " << max_time;
  }
}

std::vector<int> random_stars(std::mt19937_64& random, int n, int one_in) {
  std::vector<int> stars;
  for (int k = 1; k <= n; ++k) {
    if (one_in > 0 && std::uniform_int_distribution<int>(1, one_in)(random) == 1) {
      stars.push_back(k);
    }
  }
  return stars;
}

// Counts what the plain walk over every assignment reports.
class Tally : public PlanSink {
 public:
  bool take(Subset, const int*, int, TimeValue, Subset, const int*, int, TimeValue) override {
    ++count;
    return true;
  }
  std::uint64_t count = 0;
};

std::string walked(const SongList& list) {
  Tally tally;
  reelcalc::walk_all_plans(list, tally);
  return std::to_string(tally.count);
}

TEST(SidesCountEdge, TheMinimumCutsTheTableOfNearlyFullWindows) {
  // Sides that together must hold nearly every song: the table keeps only
  // a band of combined totals, far less than every pair, works out far
  // fewer cells than without the minimum, and counts what the plain walk
  // finds.
  std::mt19937_64 random(20270101);
  int cut = 0;
  for (int i = 0; i < 40; ++i) {
    const int n = 9 + i % 5;
    std::vector<TimeValue> times;
    TimeValue sum = 0;
    for (int k = 0; k < n; ++k) {
      times.push_back(std::uniform_int_distribution<TimeValue>(60, 400)(random));
      sum += times.back();
    }
    const TimeValue slack = std::uniform_int_distribution<TimeValue>(0, 3)(random) * 40;
    const TimeValue hi = sum / 2 + std::uniform_int_distribution<TimeValue>(0, 1)(random) * 30;
    const SongList list = numbered_list(times, hi - slack - 60, hi, random_stars(random, n, 6));
    const std::string what =
        "list " + std::to_string(i) + ", " + reelcalc_test::describe_list(list);
    const SongList ready = prepared(list);
    const PlanTable table = reelcalc::plan_table(ready, std::size_t{1} << 30);
    SongList open = ready;
    open.MinTime = 0;
    const PlanTable unbounded = reelcalc::plan_table(open, std::size_t{1} << 30);
    ASSERT_TRUE(table.fits()) << what;
    EXPECT_LT(table.steps, unbounded.steps / 2) << what;
    cut += table.bytes < unbounded.bytes / 2;
    const std::string expected = walked(list);
    EXPECT_EQ(count_plans_by_table(ready, table, nullptr).decimal(), expected) << what;
    EXPECT_EQ(count_plans(list, {}, nullptr, PlanCountMethod::kHalves).decimal(), expected) << what;
  }
  EXPECT_GT(cut, 20);  // the band, not every pair, in memory
}

TEST(SidesCountDifferential, EveryWidthOfCellsAndEveryWayCountsAlike) {
  // Small lists of every kind (zero-length songs, stars, windows from zero
  // or from below it, MaxTime past every total, times of a common unit):
  // the table in each width of cells, the halves and the listing walk
  // against the plain walk.
  std::mt19937_64 random(20270102);
  auto pick = [&](TimeValue lo, TimeValue hi) {
    return std::uniform_int_distribution<TimeValue>(lo, hi)(random);
  };
  for (int i = 0; i < 400; ++i) {
    const int n = static_cast<int>(pick(0, 10));
    const TimeValue unit = std::vector<TimeValue>{1, 1, 5, 30}[i % 4];
    std::vector<TimeValue> times;
    TimeValue sum = 0;
    for (int k = 0; k < n; ++k) {
      times.push_back(pick(0, 9) == 0 ? 0 : unit * pick(1, 120 / unit + 2));
      sum += times.back();
    }
    TimeValue lo = 0, hi = 0;
    switch (pick(0, 3)) {
      case 0:  // from zero or below
        lo = -pick(0, 5);
        hi = pick(0, sum / 2 + 1);
        break;
      case 1:  // open at the top
        lo = pick(0, sum / 3 + 1);
        hi = sum + pick(0, 100);
        break;
      default:  // a window anywhere
        hi = pick(0, sum / 2 + 10);
        lo = hi - pick(0, hi / 2 + 1);
        break;
    }
    const SongList list = numbered_list(times, lo, hi, random_stars(random, n, pick(0, 5)));
    const std::string what = "list " + std::to_string(i) + ", MinTime " + std::to_string(lo) +
                             ", " + reelcalc_test::describe_list(list);
    const std::string expected = walked(list);
    const SongList ready = prepared(list);
    if (ready.MinTime <= ready.MaxTime && ready.MaxTime >= 0 && n >= 2) {
      for (int bits : {64, 32, 16, 8}) {
        const PlanTable table = reelcalc::plan_table(ready, std::size_t{1} << 30, bits);
        ASSERT_EQ(table.cell_bits, bits) << what;
        EXPECT_EQ(count_plans_by_table(ready, table, nullptr).decimal(), expected)
            << what << ", cells of " << bits << " bits";
      }
    }
    for (PlanCountMethod method :
         {PlanCountMethod::kCheapest, PlanCountMethod::kHalves, PlanCountMethod::kWalk}) {
      EXPECT_EQ(count_plans(list, {}, nullptr, method).decimal(), expected) << what;
    }
  }
}

TEST(SidesCountDifferential, NarrowCellsJoinEveryModulusOnLongLists) {
  // 45 to 99 songs of zero or a few seconds: counts past 2^64, joined from
  // up to twenty moduli in cells of 8 bits; each width as the 64-bit one.
  std::mt19937_64 random(20270103);
  int past_64_bits = 0;
  for (int i = 0; i < 8; ++i) {
    const int n = 45 + 7 * i;
    std::vector<TimeValue> times;
    for (int k = 0; k < n; ++k) {
      times.push_back(std::uniform_int_distribution<TimeValue>(0, 5)(random) / 4);
    }
    const SongList list = numbered_list(times, i % 3, 3 + i % 4, random_stars(random, n, 9));
    const SongList ready = prepared(list);
    const std::string wide =
        count_plans_by_table(ready, reelcalc::plan_table(ready, std::size_t{1} << 30, 64), nullptr)
            .decimal();
    past_64_bits += wide.size() > 20;
    for (int bits : {32, 16, 8}) {
      const PlanTable table = reelcalc::plan_table(ready, std::size_t{1} << 30, bits);
      EXPECT_EQ(count_plans_by_table(ready, table, nullptr).decimal(), wide)
          << "list " << i << ", cells of " << bits << " bits";
    }
  }
  EXPECT_GT(past_64_bits, 5);
}

TEST(SidesCountDifferential, MeasuredHalvesPriceWhatTheyHold) {
  // The halves priced by the cells they keep: a list whose halves meet on
  // few totals costs far less than its 3^(n/2) bound, and a limit below
  // what the halves hold leaves them out.
  const SongList few = numbered_list(std::vector<TimeValue>(24, 60), 0, 600);
  const double measured = reelcalc::plan_halves_work(few);
  EXPECT_LT(measured, 1e6);
  EXPECT_EQ(reelcalc::plan_halves_work(few, 1024), std::numeric_limits<double>::infinity());
  std::vector<TimeValue> times;
  for (TimeValue k = 1; k <= 24; ++k) times.push_back(100 + (37 * k * k) % 331);
  const SongList varied = numbered_list(times, 0, 3000);
  EXPECT_GT(reelcalc::plan_halves_work(varied), 100 * measured);
}

}  // namespace
