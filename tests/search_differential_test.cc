// The fast search against the plain walk: many generated lists, and the
// whole text of both runs of the combination stage compared byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/combinations.h"
#include "text/combination_stage.h"
#include "text/report.h"
#include "text/song_list.h"

namespace {

using reelcalc::add_saturated;
using reelcalc::find_combinations;
using reelcalc::Output;
using reelcalc::SearchMethod;
using reelcalc::SongList;
using reelcalc::TimeValue;

constexpr TimeValue kTimeMax = std::numeric_limits<TimeValue>::max();
constexpr TimeValue kTimeMin = std::numeric_limits<TimeValue>::min();

// The kinds of playing times a list is drawn from; each stresses another
// shortcut of the fast search.
enum class Durations {
  kTape,        // 2:00 to 6:30, like real songs
  kSmall,       // 0 to 9 seconds: many equal totals, many zeros
  kSigned,      // -9 to 9 seconds: totals go down as well as up
  kWideWindow,  // small times under a MaxTime too large for the reachable tables
  kHuge,        // near the ends of the time range: sums saturate
  kMixed,       // a few of each
};

struct Generated {
  SongList list;
  bool short_format = false;
  bool to_file = false;
  std::string description;
};

class ListGenerator {
 public:
  explicit ListGenerator(std::uint64_t seed) : random_(seed) {}

  Generated next(int case_number) {
    Generated g;
    SongList& list = g.list;
    const Durations kind = static_cast<Durations>(pick(0, 5));
    list.number_of_songs = static_cast<int>(pick(0, 16));
    const double star_chance = std::vector<double>{0, 0, 0.1, 0.3, 1.0}[pick(0, 4)];
    for (int k = 1; k <= list.number_of_songs; ++k) {
      reelcalc::Song song;
      bool starred = chance(star_chance);
      song.Title = (starred ? "*Song " : "Song ") + std::to_string(k);
      // The last title may lack its line end, as when a file ends early.
      if (k != list.number_of_songs || chance(0.8)) song.Title += '\n';
      song.SecondsDuration = duration(kind);
      list.number_of_stars += starred ? 1 : 0;
      list.All_Songs.push_back(song);
    }
    choose_window(list, kind);
    list.Min_Time = std::to_string(list.MinTime);
    list.Max_Time = std::to_string(list.MaxTime);
    // Stop counts: none, the first combination only, somewhere in the middle,
    // past the end, and values that never match a count.
    switch (pick(0, 5)) {
      case 0:
        list.stop_after_combo = 0;
        break;
      case 1:
        list.stop_after_combo = 1;
        break;
      case 2:
        list.stop_after_combo = pick(2, 40);
        break;
      case 3:
        list.stop_after_combo = 1 << 20;
        break;
      case 4:
        list.stop_after_combo = -1;
        break;
      default:
        list.stop_after_combo = pick(1, 6);
        break;
    }
    g.short_format = chance(0.5);
    g.to_file = chance(0.5);
    g.description = "case " + std::to_string(case_number) + ": kind " +
                    std::to_string(static_cast<int>(kind)) + ", " + describe(g);
    return g;
  }

 private:
  std::int64_t pick(std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(random_);
  }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

  TimeValue duration(Durations kind) {
    switch (kind) {
      case Durations::kTape:
        return pick(120, 390);
      case Durations::kSmall:
        return pick(0, 9);
      case Durations::kSigned:
        return pick(-9, 9);
      case Durations::kWideWindow:
        return pick(0, 5) * 1000000007;
      case Durations::kHuge:
        switch (pick(0, 3)) {
          case 0:
            return kTimeMax - pick(0, 3);
          case 1:
            return kTimeMin + pick(0, 3);
          case 2:
            return pick(-3, 3) * (kTimeMax / 4);
          default:
            return pick(-5, 5);
        }
      case Durations::kMixed:
        switch (pick(0, 4)) {
          case 0:
            return pick(120, 390);
          case 1:
            return pick(-400, 0);
          case 2:
            return 0;
          case 3:
            return kTimeMax - pick(0, 1);
          default:
            return kTimeMin + pick(0, 1);
        }
    }
    return 0;
  }

  // The running total of a random subset, added the way the plain walk adds
  // (highest song first, saturating): a value some subset really reaches.
  TimeValue some_total(const SongList& list) {
    TimeValue total = 0;
    for (int y = list.number_of_songs; y >= 1; --y) {
      if (chance(0.5)) total = add_saturated(total, list.All_Songs[y].SecondsDuration);
    }
    return total;
  }

  TimeValue nudge(TimeValue value, Durations kind) {
    std::int64_t step = kind == Durations::kTape ? 60 : 3;
    if (kind == Durations::kWideWindow) step = 2000000000;
    return add_saturated(value, pick(-step, step));
  }

  void choose_window(SongList& list, Durations kind) {
    TimeValue a = nudge(some_total(list), kind);
    TimeValue b = nudge(some_total(list), kind);
    switch (pick(0, 7)) {
      case 0:  // a window that straddles many totals, or misses them all
      case 1:
      case 2:
        list.MinTime = std::min(a, b);
        list.MaxTime = std::max(a, b);
        break;
      case 3:  // a single second
        list.MinTime = list.MaxTime = some_total(list);
        break;
      case 4:  // upside down: nothing may pass
        list.MinTime = std::max(a, b);
        list.MaxTime = std::min(a, b);
        if (list.MinTime == list.MaxTime) list.MinTime = add_saturated(list.MinTime, 1);
        break;
      case 5:  // open at the bottom
        list.MinTime = kTimeMin;
        list.MaxTime = a;
        break;
      case 6:  // open at the top: decoding never stops early
        list.MinTime = a;
        list.MaxTime = kTimeMax;
        break;
      default:  // everything
        list.MinTime = kTimeMin;
        list.MaxTime = kTimeMax;
        break;
    }
  }

  static std::string describe(const Generated& g) {
    const SongList& list = g.list;
    std::string text =
        "window " + std::to_string(list.MinTime) + ".." + std::to_string(list.MaxTime) + ", stop " +
        std::to_string(list.stop_after_combo) + (g.short_format ? ", short" : ", long") +
        (g.to_file ? ", file" : ", console") + ", songs";
    for (int k = 1; k <= list.number_of_songs; ++k) {
      text += ' ';
      if (list.All_Songs[k].starred()) text += '*';
      text += std::to_string(list.All_Songs[k].SecondsDuration);
    }
    return text;
  }

  std::mt19937_64 random_;
};

struct RunText {
  std::string console;
  std::string report;
  bool operator==(const RunText& other) const {
    return console == other.console && report == other.report;
  }
};

RunText run_stage(const Generated& g, SearchMethod method) {
  Output console;
  if (!g.to_file) {
    find_combinations(g.list, reelcalc::RunSettings{g.short_format, "SONGS.TXT", "", method}, console, console);
    return {console.text(), ""};
  }
  Output report;
  find_combinations(g.list, reelcalc::RunSettings{g.short_format, "SONGS.TXT", "OUT.TXT", method}, console, report);
  return {console.text(), report.text()};
}

int block_count(const RunText& text) {
  const std::string& report = text.report.empty() ? text.console : text.report;
  int count = 0;
  for (std::size_t at = report.find("Combination: "); at != std::string::npos;
       at = report.find("Combination: ", at + 1)) {
    ++count;
  }
  return count;
}

TEST(SearchDifferential, FastSearchWritesThePlainWalksReport) {
  ListGenerator generator(20261222);
  int with_blocks = 0, stopped_early = 0, with_stars = 0;
  constexpr int kCases = 4000;
  for (int i = 0; i < kCases; ++i) {
    Generated g = generator.next(i);
    RunText plain = run_stage(g, SearchMethod::kPlainWalk);
    RunText fast = run_stage(g, SearchMethod::kFast);
    ASSERT_EQ(fast.console, plain.console) << g.description;
    ASSERT_EQ(fast.report, plain.report) << g.description;
    int blocks = block_count(plain);
    if (blocks > 0) ++with_blocks;
    if (blocks > 0 && blocks == g.list.stop_after_combo) ++stopped_early;
    if (blocks > 0 && g.list.number_of_stars > 0) ++with_stars;
  }
  // The comparison proves little unless many lists report something.
  EXPECT_GT(with_blocks, kCases / 3);
  EXPECT_GT(stopped_early, kCases / 20);
  EXPECT_GT(with_stars, kCases / 20);
}

// What a search hands its sink, as text, with the stop count applied the
// way the combination stage applies it.
class RecordingSink : public reelcalc::CombinationSink {
 public:
  explicit RecordingSink(std::int64_t stop_after_combo) : stop_(stop_after_combo) {}
  bool take(reelcalc::Subset x, const int* tape, int z, int, TimeValue RunTime) override {
    reelcalc::append_decimal(seen, x);
    seen += ':';
    for (int record = 0; record < z; ++record) seen += ' ' + std::to_string(tape[record]);
    seen += " = " + std::to_string(RunTime) + '\n';
    return ++combo_ != stop_;
  }
  std::string seen;

 private:
  std::int64_t stop_;
  std::int64_t combo_ = 0;
};

// Lists that the bit-set tables cannot cover rest on a table of remembered
// states; when it has no room left the search must stay exact on bounds.
TEST(SearchDifferential, ExactWhenTheMemoOfStatesIsFull) {
  ListGenerator generator(7);
  for (int i = 0; i < 1500; ++i) {
    Generated g = generator.next(i);
    for (std::size_t slots : {std::size_t{2}, std::size_t{8}, std::size_t{64}}) {
      RecordingSink plain(g.list.stop_after_combo), fast(g.list.stop_after_combo);
      reelcalc::walk_all_subsets(g.list, plain);
      reelcalc::search_subsets(g.list, fast, slots);
      ASSERT_EQ(fast.seen, plain.seen) << g.description << ", memo of " << slots;
    }
  }
}

}  // namespace
