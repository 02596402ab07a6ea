// The report texts, byte for byte: the head, the blocks in both forms, the
// console progress, and numbers at the edges of their range.
#include "text/report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/listing.h"
#include "support/plain_numbers.h"
#include "support/run_settings.h"
#include "support/song_lists.h"
#include "support/three_songs.h"
#include "text/write_report.h"

namespace {

using reelcalc::Output;
using reelcalc::ReportWriter;
using reelcalc::SongList;
using reelcalc::Subset;
using reelcalc::TimeValue;
using reelcalc_test::kInputName;
using reelcalc_test::kStarList;
using reelcalc_test::kStarNotice;
using reelcalc_test::kThreeLimits;
using reelcalc_test::kThreeReportFile;
using reelcalc_test::kThreeShortBlocks;
using reelcalc_test::kToFile;
using reelcalc_test::plain_decimal;
using reelcalc_test::song_list;

constexpr TimeValue kTimeMax = std::numeric_limits<TimeValue>::max();
constexpr TimeValue kTimeMin = std::numeric_limits<TimeValue>::min();
// The leading newline ends the previous block's last line: a short block stops after a blank with
// no newline of its own.
const std::string kRule = "\n------------------------------\n";

// A block as the report shows it, built the slow way; songs are given
// highest first, as on the tape.
std::string expected_block(const SongList& list, bool short_format, Subset x,
                           const std::vector<int>& songs, TimeValue total, std::int64_t combo) {
  // Only the subset number and the count are formatted independently here. The total goes through
  // the library's own format_total_time, so a wrong time format would not show in a comparison
  // with this text.
  std::string text = kRule + "Total time of " + reelcalc::format_total_time(total) +
                     "\tPermutation: " + plain_decimal(x) +
                     "\t  Combination: " + std::to_string(combo) + "\n";
  if (short_format) text += "Song sequence: ";
  // Walking backwards turns the highest-first tape into ascending order: {2, 1} gives "1 2 " in
  // the short form. The long form adds no line end, since each Title carries its own newline.
  for (auto k = songs.rbegin(); k != songs.rend(); ++k) {
    text += short_format ? std::to_string(*k) + " "
                         : "Song (" + std::to_string(*k) + ") " + list.All_Songs[*k].Title;
  }
  return text;
}

class ThreeSongs : public ::testing::Test {
 protected:
  SongList list = reelcalc_test::three_song_list();
};

// With separate streams the report gets the blocks, while the console gets the notices and a
// running count, here "1 2" for two combinations.
TEST_F(ThreeSongs, LongFormToAFile) {
  Output console, report;
  reelcalc::write_report(list, reelcalc_test::run_settings(false, "SONGS.TXT", "OUT.TXT"), console,
                         report);
  EXPECT_EQ(report.text(), kThreeReportFile);
  EXPECT_EQ(console.text(), kStarNotice + kToFile + "\nWriting combination: 1 2");
}

// An empty output name goes with the same Output passed as both console and report, so everything
// lands in one text in the order it is written.
TEST_F(ThreeSongs, ShortFormOnTheConsole) {
  Output console;
  reelcalc::write_report(list, reelcalc_test::run_settings(true, "SONGS.TXT", ""), console,
                         console);
  // One stream: no input name, no progress numbers, and a trailing blank.
  EXPECT_EQ(console.text(), kStarNotice + kStarList + kThreeLimits + kThreeShortBlocks);
}

// Subset numbers, counts and totals where their digits change in number,
// and at the ends of their types.
TEST(ReportNumbers, MatchSlowFormatting) {
  // Subset is wider than 64 bits, so the list crosses 2^64 and ends with all bits set. The shifts
  // start from Subset{1} because a plain 1 would be shifted as an int.
  const Subset kSubsets[] = {1,
                             9,
                             10,
                             99,
                             100,
                             9999,
                             10000,
                             99999999,
                             100000000,
                             9999999999999999ull,
                             10000000000000000ull,
                             std::numeric_limits<std::uint64_t>::max(),
                             Subset{1} << 64,
                             (Subset{1} << 99) - 1,
                             ~Subset{0}};
  const std::int64_t kCombos[] = {1,
                                  9,
                                  10,
                                  12345,
                                  99999999,
                                  100000000,
                                  1234567890123456789,
                                  std::numeric_limits<std::int64_t>::max()};
  // kTimeMin has no positive counterpart in TimeValue, so formatting it by negating first would
  // overflow; kTimeMin + 1 is the lowest value that can be negated.
  const TimeValue kTotals[] = {0,     9,          59,       60,       245,      3600,
                               -1,    -90,        -600000,  kTimeMax, kTimeMin, kTimeMin + 1,
                               59999, 6000000059, 600000000};
  SongList list = song_list({{"A\n", 1}});
  Output console, report;
  ReportWriter writer(list, true, console, report);
  std::string expected, progress;
  // The tape stays song 1 whatever x is: the writer is expected to print the subset number as
  // given, not to derive it from the songs.
  const int tape[] = {1};
  std::int64_t i = 0;
  for (Subset x : kSubsets) {
    for (std::int64_t combo : kCombos) {
      // There are 15 totals and 8 counts, which share no factor, so over the 15 subsets each total
      // meets each count exactly once. Adding or removing an entry can break that pairing.
      TimeValue total = kTotals[i++ % (sizeof kTotals / sizeof kTotals[0])];
      writer.write_combination(x, tape, 1, 0, total, combo);
      expected += expected_block(list, true, x, {1}, total, combo);
      // The "Writing combination:" heading is not expected here, because write_combination adds
      // only a blank and the number.
      progress += " " + std::to_string(combo);
    }
  }
  EXPECT_EQ(report.text(), expected);
  EXPECT_EQ(console.text(), progress);

  for (Subset x : kSubsets) {
    std::string text;
    reelcalc::append_decimal(text, x);
    EXPECT_EQ(text, plain_decimal(x));
  }
}

// The writer keeps the song lines of the previous block and rewrites only
// what changed; any sequence of tapes must still give the plain blocks.
TEST(ReportBlocks, AnySequenceOfTapes) {
  std::vector<reelcalc::Song> songs;
  // The title lengths all differ, from 1 letter for song 10 to 21 for song 3, and each song has
  // its own letter. A line left over from another tape therefore changes the text.
  for (int k = 1; k <= 12; ++k) {
    songs.push_back(
        {"Title " + std::string(static_cast<std::size_t>(k * 7 % 23), 'a' + k) + "\n", k});
  }
  SongList list = song_list(songs);
  // The fixed seed repeats the same tapes on every run. Both forms draw from one generator, so the
  // second form sees other tapes than the first.
  std::mt19937 random(7);
  for (bool short_format : {false, true}) {
    Output console, report;
    ReportWriter writer(list, short_format, console, report);
    std::string expected;
    std::vector<int> songs;
    for (int combo = 1; combo <= 2000; ++combo) {
      // Mostly small steps, as in a search, sometimes a jump.
      if (random() % 4 == 0 || songs.empty()) {
        songs.clear();
        for (int k = 12; k >= 1; --k) {
          if (random() % 2) songs.push_back(k);
        }
      } else {
        int keep = static_cast<int>(random() % (songs.size() + 1));
        // The highest songs stay and new ones are drawn only below the last kept, which keeps the
        // order descending: {9, 5, 2} with keep 2 becomes {9, 5}, then 4 to 1 are tried. With keep
        // 0 the vector is empty, so back() must not be called and the draw starts at 12.
        songs.resize(keep);
        for (int k = keep == 0 ? 12 : songs.back() - 1; k >= 1; --k) {
          if (random() % 3 == 0) songs.push_back(k);
        }
      }
      // Song k is bit k - 1, so the tape {3, 1} is subset 4 + 1 = 5. An empty tape gives 0 and is
      // written like the others.
      Subset x = 0;
      for (int k : songs) x |= Subset{1} << (k - 1);
      writer.write_combination(x, songs.data(), static_cast<int>(songs.size()), 0, combo, combo);
      expected += expected_block(list, short_format, x, songs, combo, combo);
    }
    EXPECT_EQ(report.text(), expected) << (short_format ? "short form" : "long form");
  }
}

}  // namespace
