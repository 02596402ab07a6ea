// The fast search against the plain walk: many generated lists, and the
// whole text of both runs of write_report compared byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/listing.h"
#include "support/random_lists.h"
#include "support/run_settings.h"
#include "text/report.h"
#include "text/song_list_reader.h"
#include "text/write_report.h"

namespace {

using reelcalc::Output;
using reelcalc::SearchMethod;
using reelcalc::SongList;
using reelcalc::TimeValue;
using reelcalc::write_report;
using reelcalc_test::Durations;
using reelcalc_test::Generated;
using reelcalc_test::RandomLists;

// Lists of every kind of playing time, with no question but the listing.
class ListGenerator {
 public:
  explicit ListGenerator(std::uint64_t seed) : random_(seed) {}

  Generated next(int case_number) {
    Generated g;
    SongList& list = g.list;
    const Durations kinds[] = {Durations::kTape,       Durations::kSmall, Durations::kSigned,
                               Durations::kWideWindow, Durations::kHuge,  Durations::kMixed};
    const int kind_number = static_cast<int>(random_.pick(0, 5));
    const Durations kind = kinds[kind_number];
    const int n = static_cast<int>(random_.pick(0, 16));
    const double star_chance = std::vector<double>{0, 0, 0.1, 0.3, 1.0}[random_.pick(0, 4)];
    random_.add_songs(list, n, star_chance, kind);
    random_.choose_window(list, kind);
    // Stop counts: none, the first combination only, somewhere in the middle,
    // past the end, and values that never match a count.
    switch (random_.pick(0, 5)) {
      case 0:
        list.stop_after_combo = 0;
        break;
      case 1:
        list.stop_after_combo = 1;
        break;
      case 2:
        list.stop_after_combo = random_.pick(2, 40);
        break;
      case 3:
        list.stop_after_combo = 1 << 20;
        break;
      case 4:
        list.stop_after_combo = -1;
        break;
      default:
        list.stop_after_combo = random_.pick(1, 6);
        break;
    }
    g.short_format = random_.chance(0.5);
    g.to_file = random_.chance(0.5);
    g.description = "case " + std::to_string(case_number) + ": kind " +
                    std::to_string(kind_number) + ", " + RandomLists::describe(g);
    return g;
  }

 private:
  RandomLists random_;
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
    write_report(g.list, reelcalc_test::run_settings(g.short_format, "SONGS.TXT", "", method),
                 console, console);
    return {console.text(), ""};
  }
  Output report;
  write_report(g.list, reelcalc_test::run_settings(g.short_format, "SONGS.TXT", "OUT.TXT", method),
               console, report);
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
// way write_report applies it.
class RecordingSink : public reelcalc::CombinationSink {
 public:
  explicit RecordingSink(std::int64_t stop_after_combo) : stop_(stop_after_combo) {}
  bool take(reelcalc::Subset subset, const int* songs, int count, int, TimeValue RunTime) override {
    reelcalc::append_decimal(seen, subset);
    seen += ':';
    for (int record = 0; record < count; ++record) seen += ' ' + std::to_string(songs[record]);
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
      reelcalc::search_combinations(g.list, fast, slots);
      ASSERT_EQ(fast.seen, plain.seen) << g.description << ", memo of " << slots;
    }
  }
}

}  // namespace
