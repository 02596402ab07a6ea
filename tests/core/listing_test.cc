// Which subsets each search reports, in which order and with which totals.
// Both searches must agree on every case; the lists of 99 songs are beyond
// the plain walk and check the fast search alone.
#include "core/listing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/song_lists.h"
#include "text/decimal.h"

namespace {

using reelcalc::CombinationSink;
using reelcalc::SearchMethod;
using reelcalc::SongList;
using reelcalc::Subset;
using reelcalc::TimeValue;
using reelcalc_test::numbered_list;

constexpr TimeValue kTimeMax = std::numeric_limits<TimeValue>::max();
constexpr TimeValue kTimeMin = std::numeric_limits<TimeValue>::min();

struct Found {
  Subset x;
  TimeValue total;
  bool operator==(const Found& other) const { return x == other.x && total == other.total; }
};

std::ostream& operator<<(std::ostream& out, const Found& found) {
  std::string digits;
  reelcalc::append_decimal(digits, found.x);
  return out << "{" << digits << ", " << found.total << "}";
}

// Records what a search reports and ends it after `stop` subsets (0: never).
class RecordingSink : public CombinationSink {
 public:
  explicit RecordingSink(std::size_t stop = 0) : stop_(stop) {}
  bool take(Subset subset, const int* songs, int count, int unchanged, TimeValue RunTime) override {
    found.push_back({subset, RunTime});
    Subset from_tape = 0;
    for (int record = 0; record < count; ++record) {
      // songs holds those of subset, highest first.
      if (record > 0) {
        EXPECT_GT(songs[record - 1], songs[record]);
      }
      from_tape |= Subset{1} << (songs[record] - 1);
    }
    EXPECT_TRUE(from_tape == subset);
    // The records it claims unchanged are those of the last subset.
    EXPECT_GE(unchanged, 0);
    EXPECT_LE(unchanged, count);
    EXPECT_LE(static_cast<std::size_t>(unchanged), last_tape_.size());
    for (int record = 0; record < unchanged && record < count; ++record) {
      if (static_cast<std::size_t>(record) < last_tape_.size()) {
        EXPECT_EQ(songs[record], last_tape_[record]);
      }
    }
    last_tape_.assign(songs, songs + count);
    return found.size() != stop_;
  }
  std::vector<Found> found;

 private:
  std::size_t stop_;
  std::vector<int> last_tape_;
};

std::vector<Found> search(const SongList& list, SearchMethod method, std::size_t stop = 0) {
  RecordingSink sink(stop);
  if (method == SearchMethod::kFast) {
    reelcalc::search_combinations(list, sink);
  } else {
    reelcalc::walk_all_subsets(list, sink);
  }
  return sink.found;
}

struct Case {
  const char* name;
  SongList list;
  std::vector<Found> expected;
};

TEST(Search, ReportsTheQualifyingSubsetsInDescendingOrder) {
  const Case cases[] = {
      {"no songs", numbered_list({}, kTimeMin, kTimeMax), {}},
      {"one song that fits exactly", numbered_list({180}, 180, 180), {{1, 180}}},
      // Subset 7 stops decoding after song 2 (3:00 + 2:00 > 4:00).
      {"three songs, 3:00 to 4:00",
       numbered_list({60, 120, 180}, 180, 240),
       {{5, 240}, {4, 180}, {3, 180}}},
      {"every song starred", numbered_list({60, 60, 60}, 0, 1000, {1, 2, 3}), {{7, 180}}},
      {"one star",
       numbered_list({60, 120, 180}, 0, 1000, {2}),
       {{7, 360}, {6, 300}, {3, 180}, {2, 120}}},
      {"lower limit above the upper", numbered_list({60, 120, 180}, 241, 240), {}},
      {"a window nothing reaches", numbered_list({60, 120, 180}, 361, 1000), {}},
      {"zero times", numbered_list({0, 0}, 0, 0), {{3, 0}, {2, 0}, {1, 0}}},
      // Song 2 alone already passes MaxTime, so {1, 2} fails although its
      // total of 200 lies in the window.
      {"a negative time cannot rescue a passed limit", numbered_list({-100, 300}, 0, 250), {}},
      {"negative totals", numbered_list({-100, 300}, -200, 250), {{1, -100}}},
      {"a negative time brings the total back", numbered_list({300, -100}, 150, 250), {{3, 200}}},
      // Songs 3 and 2 saturate at the largest time, and song 1 takes that
      // back down to 0, where the exact sum would be kTimeMax.
      {"saturated totals",
       numbered_list({-kTimeMax, kTimeMax, kTimeMax}, -10, kTimeMax),
       {{7, 0}, {6, kTimeMax}, {5, 0}, {4, kTimeMax}, {3, 0}, {2, kTimeMax}}},
      {"saturated at the bottom",
       numbered_list({kTimeMax, kTimeMin, kTimeMin}, -10, 10),
       {{7, -1}, {5, -1}, {3, -1}}},
      {"every total",
       numbered_list({5, -3, 0}, kTimeMin, kTimeMax),
       {{7, 2}, {6, -3}, {5, 5}, {4, 0}, {3, 2}, {2, -3}, {1, 5}}},
      // A MaxTime far too large for the tables of reachable totals.
      {"huge limits",
       numbered_list({1000000000000, 1, 2000000000000}, 1000000000000, 3000000000000),
       {{6, 2000000000001},
        {5, 3000000000000},
        {4, 2000000000000},
        {3, 1000000000001},
        {1, 1000000000000}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(search(c.list, SearchMethod::kPlainWalk), c.expected) << c.name << ", plain walk";
    EXPECT_EQ(search(c.list, SearchMethod::kFast), c.expected) << c.name << ", fast search";
  }
}

TEST(Search, StopsWhereTheSinkSaysSo) {
  SongList list = numbered_list({60, 120, 180, 240, 30}, 180, 300);
  std::vector<Found> all = search(list, SearchMethod::kPlainWalk);
  ASSERT_GT(all.size(), 4u);
  for (std::size_t stop = 1; stop <= all.size(); ++stop) {
    std::vector<Found> expected(all.begin(), all.begin() + stop);
    EXPECT_EQ(search(list, SearchMethod::kPlainWalk, stop), expected) << "stop " << stop;
    EXPECT_EQ(search(list, SearchMethod::kFast, stop), expected) << "stop " << stop;
  }
}

// 2^99 - 1 subsets: only a search whose cost follows its output gets
// through these, and the subset numbers must stay exact.
TEST(Search, LongListsKeepExactSubsetNumbers) {
  SongList list = numbered_list(std::vector<TimeValue>(99, 60), 60, 60);
  std::vector<Found> singles = search(list, SearchMethod::kFast);
  ASSERT_EQ(singles.size(), 99u);
  for (int k = 99; k >= 1; --k) {
    EXPECT_EQ(singles[99 - k], (Found{Subset{1} << (k - 1), 60})) << "song " << k;
  }

  list = numbered_list(std::vector<TimeValue>(99, 60), 120, 120);
  const Subset top = Subset{1} << 98;
  EXPECT_EQ(
      search(list, SearchMethod::kFast, 3),
      (std::vector<Found>{{top | top >> 1, 120}, {top | top >> 2, 120}, {top | top >> 3, 120}}));

  // Only the all-songs subset holds every star.
  std::vector<int> every(99);
  for (int k = 1; k <= 99; ++k) every[k - 1] = k;
  list = numbered_list(std::vector<TimeValue>(99, 1), 0, 1000, every);
  EXPECT_EQ(search(list, SearchMethod::kFast), (std::vector<Found>{{(Subset{1} << 99) - 1, 99}}));

  // Nothing fits: the search must find that out without walking.
  list = numbered_list(std::vector<TimeValue>(99, 200), 50, 199);
  EXPECT_TRUE(search(list, SearchMethod::kFast).empty());
}

// Times beyond the tables of reachable totals, and negative times: the
// search falls back to bounds, which must still be exact.
TEST(Search, FallbacksAgreeWithThePlainWalk) {
  const SongList lists[] = {
      numbered_list({5000000000, 7000000000, 3000000000, 1000000000, 9000000000, 2000000000},
                    10000000000, 12000000000),
      numbered_list({-5, 7, -3, 1, 9, -2, 0, 4}, 3, 6),
      numbered_list({-5, 7, -3, 1, 9, -2, 0, 4}, 3, 6, {2, 6}),
      numbered_list({kTimeMax, -1, kTimeMin, 1, kTimeMax / 2, -(kTimeMax / 2), 0}, -5, 5),
      numbered_list({kTimeMax, -1, kTimeMin, 1, kTimeMax / 2, -(kTimeMax / 2), 0}, kTimeMax - 1,
                    kTimeMax, {1}),
  };
  for (const SongList& list : lists) {
    std::vector<Found> expected = search(list, SearchMethod::kPlainWalk);
    EXPECT_EQ(search(list, SearchMethod::kFast), expected)
        << "songs " << list.number_of_songs << ", window " << list.MinTime << ".." << list.MaxTime;
  }
}

}  // namespace
