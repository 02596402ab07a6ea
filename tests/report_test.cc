// The report texts, byte for byte: the head, the blocks in both forms, the
// console progress, numbers at the edges of their range, titles longer than
// the output buffer, and a report that can no longer be written.
#include "cli/fd_output.h"
#include "text/report.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/combinations.h"
#include "text/combination_stage.h"

namespace {

using reelcalc::Output;
using reelcalc::FdOutput;
using reelcalc::ReportWriter;
using reelcalc::SongList;
using reelcalc::Subset;
using reelcalc::TimeValue;

constexpr TimeValue kTimeMax = std::numeric_limits<TimeValue>::max();
constexpr TimeValue kTimeMin = std::numeric_limits<TimeValue>::min();
const std::string kRule = "\n------------------------------\n";

SongList make_list(const std::vector<std::string>& titles,
                   const std::vector<TimeValue>& durations) {
  SongList list;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    reelcalc::Song song;
    song.Title = titles[i];
    song.SecondsDuration = durations[i];
    list.number_of_stars += song.starred() ? 1 : 0;
    list.All_Songs.push_back(song);
  }
  list.number_of_songs = static_cast<int>(titles.size());
  return list;
}

// Decimal digits by plain long division, to check the fast formatting.
std::string slow_decimal(Subset value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

// A block as the report shows it, built the slow way; songs are given
// highest first, as on the tape.
std::string expected_block(const SongList& list, bool short_format, Subset x,
                           const std::vector<int>& songs, TimeValue total, std::int64_t combo) {
  std::string text = kRule + "Total time of " + reelcalc::format_total_time(total) +
                     "\tPermutation: " + slow_decimal(x) +
                     "\t  Combination: " + std::to_string(combo) + "\n";
  if (short_format) text += "Song sequence: ";
  for (auto k = songs.rbegin(); k != songs.rend(); ++k) {
    text += short_format ? std::to_string(*k) + " "
                         : "Song (" + std::to_string(*k) + ") " + list.All_Songs[*k].Title;
  }
  return text;
}

class ThreeSongs : public ::testing::Test {
 protected:
  ThreeSongs() : list(make_list({"Morning\n", "Night Train\n", "*Blue Moon\n"}, {160, 195, 210})) {
    list.Min_Time = "6:00";
    list.Max_Time = "7:00";
    list.MinTime = 360;
    list.MaxTime = 420;
  }
  SongList list;
};

TEST_F(ThreeSongs, LongFormToAFile) {
  Output console, report;
  reelcalc::find_combinations(list, reelcalc::RunSettings{false, "SONGS.TXT", "OUT.TXT", reelcalc::SearchMethod::kFast}, console, report);
  EXPECT_EQ(report.text(),
            "Only those combinations with the following songs will be reported:\n"
            "\t(3)\tBlue Moon\n"
            "\nInput filename: SONGS.TXT\n"
            "\nMinimum time: 6:00\nMaximum time: 7:00\n" +
                kRule +
                "Total time of 6:45\tPermutation: 6\t  Combination: 1\n"
                "Song (2) Night Train\nSong (3) *Blue Moon\n" +
                kRule +
                "Total time of 6:10\tPermutation: 5\t  Combination: 2\n"
                "Song (1) Morning\nSong (3) *Blue Moon\n");
  EXPECT_EQ(console.text(),
            "The inputfile 'SONGS.TXT' has at least one song marked with a '*'.\n"
            "\nWriting valid combinations to the file: OUT.TXT\n"
            "\nWriting combination: 1 2");
}

TEST_F(ThreeSongs, ShortFormOnTheConsole) {
  Output console;
  reelcalc::find_combinations(list, reelcalc::RunSettings{true, "SONGS.TXT", "", reelcalc::SearchMethod::kFast}, console, console);
  // One stream: no input name, no progress numbers, and a trailing blank.
  EXPECT_EQ(console.text(),
            "The inputfile 'SONGS.TXT' has at least one song marked with a '*'.\n"
            "Only those combinations with the following songs will be reported:\n"
            "\t(3)\tBlue Moon\n"
            "\nMinimum time: 6:00\nMaximum time: 7:00\n" +
                kRule +
                "Total time of 6:45\tPermutation: 6\t  Combination: 1\n"
                "Song sequence: 2 3 " +
                kRule +
                "Total time of 6:10\tPermutation: 5\t  Combination: 2\n"
                "Song sequence: 1 3 ");
}

// Subset numbers, counts and totals where their digits change in number,
// and at the ends of their types.
TEST(ReportNumbers, MatchSlowFormatting) {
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
  const TimeValue kTotals[] = {0,     9,          59,       60,       245,      3600,
                               -1,    -90,        -600000,  kTimeMax, kTimeMin, kTimeMin + 1,
                               59999, 6000000059, 600000000};
  SongList list = make_list({"A\n"}, {1});
  Output console, report;
  ReportWriter writer(list, true, console, report);
  std::string expected, progress;
  const int tape[] = {1};
  std::int64_t i = 0;
  for (Subset x : kSubsets) {
    for (std::int64_t combo : kCombos) {
      TimeValue total = kTotals[i++ % (sizeof kTotals / sizeof kTotals[0])];
      writer.write_combination(x, tape, 1, 0, total, combo);
      expected += expected_block(list, true, x, {1}, total, combo);
      progress += " " + std::to_string(combo);
    }
  }
  EXPECT_EQ(report.text(), expected);
  EXPECT_EQ(console.text(), progress);

  for (Subset x : kSubsets) {
    std::string text;
    reelcalc::append_decimal(text, x);
    EXPECT_EQ(text, slow_decimal(x));
  }
}

// The writer keeps the song lines of the previous block and rewrites only
// what changed; any sequence of tapes must still give the plain blocks.
TEST(ReportBlocks, AnySequenceOfTapes) {
  std::vector<std::string> titles;
  std::vector<TimeValue> durations;
  for (int k = 1; k <= 12; ++k) {
    titles.push_back("Title " + std::string(static_cast<std::size_t>(k * 7 % 23), 'a' + k) + "\n");
    durations.push_back(k);
  }
  SongList list = make_list(titles, durations);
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
        songs.resize(keep);
        for (int k = keep == 0 ? 12 : songs.back() - 1; k >= 1; --k) {
          if (random() % 3 == 0) songs.push_back(k);
        }
      }
      Subset x = 0;
      for (int k : songs) x |= Subset{1} << (k - 1);
      writer.write_combination(x, songs.data(), static_cast<int>(songs.size()), 0, combo, combo);
      expected += expected_block(list, short_format, x, songs, combo, combo);
    }
    EXPECT_EQ(report.text(), expected) << (short_format ? "short form" : "long form");
  }
}

// A temporary file that is removed at the end.
class TempFile {
 public:
  TempFile() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/reelcalc-report-XXXXXX";
    path_.assign(pattern.begin(), pattern.end());
    path_.push_back('\0');
    fd_ = ::mkstemp(path_.data());
  }
  ~TempFile() {
    ::close(fd_);
    ::unlink(path_.data());
  }
  int fd() const { return fd_; }
  std::string contents() const {
    std::string text;
    char buffer[1 << 16];
    for (off_t at = 0;;) {
      ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
      if (n <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
  }

 private:
  std::vector<char> path_;
  int fd_;
};

// Titles far longer than the output buffer go out in pieces; with many
// blocks the file gets its bytes in many flushes. Either way the file must
// hold exactly what an in-memory report holds.
TEST(ReportFile, LongTitlesAndManyFlushes) {
  SongList list = make_list({"Short\n", std::string(Output::kFlushAt + 100, 'x') + "\n", "*Mid\n",
                             std::string(Output::kMaxReserve - 10, 'y') + "\n"},
                            {1, 2, 3, 4});
  TempFile file;
  Output memory_console, memory_report;
  {
    FdOutput console(file.fd()), report(file.fd());
    ReportWriter to_file(list, false, memory_console, report);
    ReportWriter in_memory(list, false, memory_console, memory_report);
    const std::vector<std::vector<int>> tapes = {{4, 3, 2, 1}, {4, 3, 1}, {3, 2}, {3}, {2, 1}, {4}};
    for (int combo = 1; combo <= 24; ++combo) {
      const std::vector<int>& tape = tapes[combo % tapes.size()];
      Subset x = 0;
      for (int k : tape) x |= Subset{1} << (k - 1);
      to_file.write_combination(x, tape.data(), static_cast<int>(tape.size()), 0, 60, combo);
      in_memory.write_combination(x, tape.data(), static_cast<int>(tape.size()), 0, 60, combo);
    }
    EXPECT_TRUE(report.flush());
  }
  EXPECT_GT(memory_report.text().size(), 12 * Output::kFlushAt);
  EXPECT_TRUE(file.contents() == memory_report.text());
}

TEST(ReportFile, AFailedWriteIsKeptAndLaterBytesDropped) {
  int fd = ::open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  FdOutput out(fd);
  out.write("head");
  EXPECT_FALSE(out.failed());  // still in the buffer
  EXPECT_FALSE(out.flush());
  EXPECT_TRUE(out.failed());
  EXPECT_EQ(out.error(), ENOSPC);
  out.write(std::string(2 * Output::kFlushAt, 'z'));
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(out.error(), ENOSPC);
  ::close(fd);
}

// Full chunks are written while the next one fills: their failure must still
// stop the stream, show before the end, and survive flush().
TEST(ReportFile, AFailedChunkWriteShowsInTheStream) {
  int fd = ::open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  FdOutput out(fd);
  int pieces = 0;
  while (!out.failed() && pieces < 10000) {
    char* p = out.reserve(1000);
    std::memset(p, 'q', 1000);
    out.commit(p + 1000);
    ++pieces;
  }
  EXPECT_TRUE(out.failed());
  EXPECT_LT(pieces, 4 * static_cast<int>(Output::kFlushAt / 1000));
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(out.error(), ENOSPC);
  ::close(fd);
}

}  // namespace
