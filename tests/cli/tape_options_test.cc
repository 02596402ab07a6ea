// The options that shape the tape, as whole runs: each refusal (a message,
// status 1, no report file, the list unchanged), and the head's lines of a
// run that plans under them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/text_diff.h"

namespace {

using reelcalc_test::file_exists;
using reelcalc_test::run_bounded;
using reelcalc_test::RunResult;
using reelcalc_test::same_text;
using reelcalc_test::ScratchDir;

// Four songs, two sides of 3:00 to 4:00.
const std::string kFour = "0\n3:00\n4:00\nOne\n2:00\nTwo\n1:30\nThree\n2:00\nFour\n1:50\n";
// The same songs with sources that name their albums, and with sources
// of the kind that names none.
const std::string kSourcesHead =
    "\nSong sources written by reelcalc-list, with lengths and albums, paths from the list's "
    "folder:\n";
// Each source line holds, between tabs, the song's number, its kind, path, length in milliseconds,
// album and title. The lengths agree with the list above: 90000 is the 1:30 of song 2.
const std::string kWithAlbums = kFour + kSourcesHead +
                                "1\tfile\ta/1.flac\t120000\tFirst\tOne\n"
                                "2\tfile\ta/2.flac\t90000\tFirst\tTwo\n"
                                "3\tfile\tb/3.flac\t120000\tSecond\tThree\n"
                                "4\tfile\tb/4.flac\t110000\tSecond\tFour\n";
// Needs its own heading, which does not mention albums, and its lines go from the length straight
// to the title.
const std::string kWithoutAlbums =
    kFour +
    "\nSong sources written by reelcalc-list, with lengths, paths from the list's folder:\n"
    "1\tfile\ta/1.flac\t120000\tOne\n2\tfile\ta/2.flac\t90000\tTwo\n"
    "3\tfile\tb/3.flac\t120000\tThree\n4\tfile\tb/4.flac\t110000\tFour\n";

// The refusals fall into groups: numbers past the list, options that clash or lack --sides, data
// that the list does not provide, and values that cannot be read. The last group quotes the whole
// argument after "bad option". Ranges of --together may not overlap, and 1-3 with 2-4 share songs
// 2 and 3, whereas PinsAreMerged shows that repeated pins are accepted.
TEST(TapeOptions, RefusalsWriteNothing) {
  struct Case {
    std::string list;
    std::vector<std::string> args;
    // Held without the "reelcalc: " prefix and the line end, which the loop adds.
    std::string err;
  } cases[] = {
      {kFour,
       {"--sides", "--side-a=2", "--side-b=1-3"},
       "song 2 cannot be on both sides: --side-a and --side-b both name it"},
      {kFour, {"--sides", "--together=1-5"}, "--together names song 5, past the list's 4 songs"},
      {kFour, {"--sides", "--side-b=9"}, "--side-b names song 9, past the list's 4 songs"},
      {kFour, {"--side-a=1,7"}, "--side-a names song 7, past the list's 4 songs"},
      {kFour,
       {"--sides", "--together=1-3,2-4"},
       "bad option --together=1-3,2-4: the ranges 1-3 and 2-4 overlap"},
      {kFour, {"--in-order"}, "--in-order needs --sides"},
      {kFour, {"--side-b=1"}, "--side-b=LIST needs --sides"},
      {kFour,
       {"--sides", "--albums"},
       "--albums needs a list whose song sources name each song's album, as reelcalc-list "
       "writes them"},
      {kWithoutAlbums,
       {"--sides", "--albums"},
       "--albums needs a list whose song sources name each song's album, as reelcalc-list "
       "writes them"},
      {kWithAlbums,
       {"--albums", "--together=1-2"},
       "--albums and --together cannot be given together"},
      {kFour,
       {"--sides", "--together=1-3", "--side-a=1", "--side-b=3"},
       "songs 1 and 3 are kept together (1-3) but pinned to different sides"},
      {"0\n3:00\n4:00\nOne\n-2:00\nTwo\n1:30\n",
       {"--together=1-2"},
       "--in-order, --together, --albums, --side-a and --side-b need playing times of zero or "
       "more"},
      {kFour,
       {"--together=2-1"},
       "bad option --together=2-1: --together=RANGES needs song numbers or ranges apart by "
       "commas, as in 1-9,10-14"},
      {kFour,
       {"--together=1,,2"},
       "bad option --together=1,,2: --together=RANGES needs song numbers or ranges apart by "
       "commas, as in 1-9,10-14"},
      {kFour,
       {"--sides", "--side-a=0"},
       "bad option --side-a=0: --side-a=LIST needs song numbers or ranges apart by commas, as "
       "in 1,14"},
      {kFour,
       {"--sides", "--in-order=yes"},
       "bad option --in-order=yes: --in-order takes no value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    ScratchDir dir;
    dir.write("songs.txt", c.list);
    // Each run asks for a report file, so the check that out.txt is absent shows that the refusal
    // came before the file was created.
    std::vector<std::string> args{"songs.txt", "/o=out.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult result = run_bounded(dir.path(), args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "reelcalc: " + c.err + "\n");
    EXPECT_FALSE(file_exists(dir.file("out.txt")));
    EXPECT_EQ(dir.read("songs.txt"), c.list);
  }
}

// The head names each constraint; the albums come from the sources.
TEST(TapeOptions, TheHeadNamesTheConstraints) {
  // The gap counts once between two songs: 2:00 + 1:30 + 0:02 = 3:32 on side A and 2:00 + 1:50 +
  // 0:02 = 3:52 on side B. Songs 2 and 3 on A with 1 and 4 on B would last just as long and keep
  // song 4 on B, but would split both albums and break the listed order. The permutation numbers
  // are bit patterns again, 3 for songs 1 and 2 and 12 for songs 3 and 4. The two sides make one
  // combination, so only side A shows its number.
  ScratchDir dir;
  dir.write("songs.txt", kWithAlbums);
  const RunResult result = run_bounded(dir.path(), {"songs.txt", "--sides", "--in-order",
                                                    "--albums", "--side-b=4", "/s", "--gap=2"});
  EXPECT_EQ(result.status, 0);
  // Album First (1-2, 3:32 with the gap) on A, Second (3-4, 3:52) on B.
  EXPECT_TRUE(
      same_text("\nThere are 15 possible permutations of the 4 songs within 'SONGS.TXT'.\n"
                "\nMinimum time: 3:00\nMaximum time: 4:00\nGap between songs: 0:02\n"
                "Order of the songs: as listed, side A then side B\n"
                "Albums kept together: 1-2, 3-4\n"
                "On side B: 4\n"
                "\n------------------------------\n"
                "Side A, total time of 3:32\tPermutation: 3\t  Combination: 1\n"
                "Song sequence: 1 2 \n"
                "Side B, total time of 3:52\tPermutation: 12\n"
                "Song sequence: 3 4 ",
                result.out));
}

// Pins given in pieces, repeated or out of order, name the songs once.
TEST(TapeOptions, PinsAreMerged) {
  ScratchDir dir;
  dir.write("songs.txt", kFour);
  // Without --sides there is one tape, and --side-a then names songs that must be on it. The
  // pieces 3, 1-2 and 2 come out as the single range 1-3 in the head.
  const RunResult result =
      run_bounded(dir.path(), {"songs.txt", "--side-a=3,1-2,2", "--count", "--together=2-3"});
  // Finding no combination is a result, not a failure, so the status stays 0. Adding song 4 to the
  // required three only makes the tape longer, 7:20, so the count has to be 0.
  EXPECT_EQ(result.status, 0) << result.err;
  // Songs 1 to 3, required on the one side, last 5:30: past the window.
  EXPECT_TRUE(
      same_text("\nThere are 15 possible permutations of the 4 songs within 'SONGS.TXT'.\n"
                "\nMinimum time: 3:00\nMaximum time: 4:00\n"
                "Kept together: 2-3\nOn side A: 1-3\n"
                "\nCombinations within the window: 0\n",
                result.out));
}

}  // namespace
