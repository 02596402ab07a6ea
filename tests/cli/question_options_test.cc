// Whole runs of the built program with the options that follow the song
// list, which ask the other questions (--best, --count, --gap, --sides):
// their errors and warnings, the texts they add and the two-sided blocks.
// Exit status, standard output, standard error and the report file are
// compared byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/expected_help.h"
#include "support/run_program.h"
#include "support/text_diff.h"
#include "support/three_songs.h"

namespace {

using reelcalc_test::file_exists;
using reelcalc_test::kInputName;
using reelcalc_test::kStarList;
using reelcalc_test::kStarNotice;
using reelcalc_test::kThreeLimits;
using reelcalc_test::kThreeLongBlocks;
using reelcalc_test::kThreeOnConsole;
using reelcalc_test::kThreeSongs;
using reelcalc_test::kThreeSummary;
using reelcalc_test::kToFile;
using reelcalc_test::run_bounded;
using reelcalc_test::RunOptions;
using reelcalc_test::RunResult;
using reelcalc_test::same_text;
using reelcalc_test::ScratchDir;

std::string best_notice(const std::string& n) {
  return "REELCALC will report the " + n + " combinations that fill the tape best.\n";
}

struct OptionCase {
  const char* name;
  std::string list;               // written to songs.txt
  std::vector<std::string> args;  // after the program name
  int status;
  std::string out;
  std::string err = "";
  std::string report = "";  // out.txt, which must exist when this is set, and not otherwise
};

void check(const OptionCase& c) {
  SCOPED_TRACE(c.name);
  ScratchDir dir;
  dir.write("songs.txt", c.list);
  RunResult result = run_bounded(dir.path(), c.args);
  EXPECT_EQ(result.status, c.status);
  EXPECT_TRUE(same_text(c.out, result.out)) << "standard output";
  EXPECT_EQ(result.err, c.err);
  if (!c.report.empty()) {
    ASSERT_TRUE(file_exists(dir.file("out.txt")));
    EXPECT_TRUE(same_text(c.report, dir.read("out.txt"))) << "the report file";
  } else {
    EXPECT_FALSE(file_exists(dir.file("out.txt"))) << "no report file is created";
  }
  EXPECT_EQ(dir.read("songs.txt"), c.list);
}

TEST(QuestionOptions, BadValuesAndConflictsAreRefusedBeforeAnythingIsWritten) {
  auto best_error = [](const std::string& arg) {
    return "reelcalc: bad option " + arg + ": --best=N needs a whole number N from 1 up\n";
  };
  auto gap_error = [](const std::string& arg) {
    return "reelcalc: bad option " + arg +
           ": --gap=S needs a whole number of seconds S from 0 to 3600\n";
  };
  const std::string both = "reelcalc: --best and --count cannot be given together\n";
  std::vector<OptionCase> cases;
  for (std::string arg : {"--best=0", "--best=x", "--best=", "--best", "--best=-3", "--best=+3",
                          "--best=2x", "--best= 2"}) {
    cases.push_back(
        {"best", kThreeSongs, {"songs.txt", "/o=out.txt", arg}, 1, "", best_error(arg)});
  }
  for (std::string arg : {"--gap=-1", "--gap=3601", "--gap=1.5", "--gap=", "--gap", "--gap=1:00",
                          "--gap=99999999999999999999999"}) {
    cases.push_back({"gap", kThreeSongs, {"songs.txt", arg, "/o=out.txt"}, 1, "", gap_error(arg)});
  }
  cases.push_back({"count with a value",
                   kThreeSongs,
                   {"songs.txt", "/o=out.txt", "--count=1"},
                   1,
                   "",
                   "reelcalc: bad option --count=1: --count takes no value\n"});
  cases.push_back({"sides with a value",
                   kThreeSongs,
                   {"songs.txt", "--sides=yes", "/o=out.txt"},
                   1,
                   "",
                   "reelcalc: bad option --sides=yes: --sides takes no value\n"});
  cases.push_back({"best, then count",
                   kThreeSongs,
                   {"songs.txt", "/o=out.txt", "--best=3", "--count"},
                   1,
                   "",
                   both});
  cases.push_back({"count, then best",
                   kThreeSongs,
                   {"songs.txt", "--count", "/s", "--best=1", "/o=out.txt"},
                   1,
                   "",
                   both});
  // A bad option is refused even when the list could not be read at all.
  cases.push_back({"bad option, missing list",
                   kThreeSongs,
                   {"none.txt", "--gap=x", "/o=out.txt"},
                   1,
                   "",
                   gap_error("--gap=x")});
  for (const OptionCase& c : cases) check(c);
}

TEST(QuestionOptions, UnknownOptionsDrawAWarningAndChangeNothing) {
  const OptionCase cases[] = {
      {"misspelt",
       kThreeSongs,
       {"songs.txt", "--bset=5"},
       0,
       kThreeOnConsole,
       "reelcalc: ignoring the unknown option --bset=5\n"},
      {"options have one case",
       kThreeSongs,
       {"songs.txt", "--BEST=5", "--Count", "--SIDES"},
       0,
       kThreeOnConsole,
       "reelcalc: ignoring the unknown option --BEST=5\n"
       "reelcalc: ignoring the unknown option --Count\n"
       "reelcalc: ignoring the unknown option --SIDES\n"},
      {"a bare double dash",
       kThreeSongs,
       {"songs.txt", "--"},
       0,
       kThreeOnConsole,
       "reelcalc: ignoring the unknown option --\n"},
      {"help and version after the list",
       kThreeSongs,
       {"songs.txt", "--help", "--version"},
       0,
       kThreeOnConsole},
      {"one dash is no option", kThreeSongs, {"songs.txt", "-best=1", "-x"}, 0, kThreeOnConsole},
      {"warning with a report file",
       kThreeSongs,
       {"songs.txt", "--gap-4", "/o=out.txt"},
       0,
       kThreeSummary + kStarNotice + kToFile + "\nWriting combination: 1 2",
       "reelcalc: ignoring the unknown option --gap-4\n",
       kStarList + kInputName + kThreeLimits + kThreeLongBlocks},
      // The help still wins when --help comes first, whatever follows.
      {"help first", kThreeSongs, {"--help", "songs.txt", "--best=0"}, 0, reelcalc_test::kHelp},
  };
  for (const OptionCase& c : cases) check(c);
}

// An argument that holds "/o=" in any case names a report file, even when
// it begins like one of the options with "--": its name is the text after
// the first '='.
TEST(QuestionOptions, AReportFileOptionStaysOne) {
  ScratchDir dir;
  dir.write("songs.txt", kThreeSongs);
  ASSERT_EQ(::mkdir(dir.file("3").c_str(), 0700), 0);
  RunResult result = run_bounded(dir.path(), {"songs.txt", "--best=3/o=x.txt", "--count/O=y.txt"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, kThreeSummary + kStarNotice +
                            "\nWriting valid combinations to the file: Y.TXT\n"
                            "\nWriting combination: 1 2");
  // "--best=3/o=x.txt" made 3/o=x.txt and left it empty; "--count/O=y.txt"
  // is no --count: it named y.txt, which took the whole listing.
  EXPECT_EQ(dir.read("3/o=x.txt"), "");
  EXPECT_EQ(dir.read("y.txt"), kStarList + kInputName + kThreeLimits + kThreeLongBlocks);
  EXPECT_FALSE(file_exists(dir.file("x.txt")));
}

TEST(Questions, BestFits) {
  // Subset 3 lasts 4:00, 2 lasts 1:00, 1 lasts 3:00: the best fits are 3, 1, 2.
  const std::string up_and_down = "0\n1:00\n4:00\nLong\n3:00\nShort\n1:00\n";
  const std::string summary =
      "\nThere are 3 possible permutations of the 2 songs within 'SONGS.TXT'.\n";
  const std::string limits = "\nMinimum time: 1:00\nMaximum time: 4:00\n";
  const std::string block3 =
      "\n------------------------------\nTotal time of 4:00\tPermutation: 3\t  Combination: 1\n"
      "Song (1) Long\nSong (2) Short\n";
  const std::string block1 =
      "\n------------------------------\nTotal time of 3:00\tPermutation: 1\t  Combination: 2\n"
      "Song (1) Long\n";
  const std::string block2 =
      "\n------------------------------\nTotal time of 1:00\tPermutation: 2\t  Combination: 3\n"
      "Song (2) Short\n";
  const OptionCase cases[] = {
      {"best two",
       up_and_down,
       {"songs.txt", "--best=2"},
       0,
       summary + best_notice("2") + limits + block3 + block1},
      {"more than there are",
       up_and_down,
       {"songs.txt", "--best=5"},
       0,
       summary + best_notice("5") + limits + block3 + block1 + block2},
      {"leading zeros dropped",
       up_and_down,
       {"songs.txt", "--best=0001"},
       0,
       summary + best_notice("1") + limits + block3},
      {"a number past any count",
       up_and_down,
       {"songs.txt", "--best=123456789012345678901234567890"},
       0,
       summary + best_notice("123456789012345678901234567890") + limits + block3 + block1 + block2},
      // The notice follows the stop-count notice; the stop count cuts the best fits.
      {"stop count smaller",
       "1" + up_and_down.substr(1),
       {"songs.txt", "--best=2"},
       0,
       summary + "REELCALC will stop after 1 combinations are found.\n" + best_notice("2") +
           limits + block3},
      {"to a file, short form",
       up_and_down,
       {"songs.txt", "/o=out.txt", "--best=3", "/S"},
       0,
       summary + best_notice("3") + kToFile + "\nWriting combination: 1 2 3",
       "",
       kInputName + limits +
           "\n------------------------------\nTotal time of 4:00\tPermutation: 3\t  Combination: "
           "1\n"
           "Song sequence: 1 2 "
           "\n------------------------------\nTotal time of 3:00\tPermutation: 1\t  Combination: "
           "2\n"
           "Song sequence: 1 "
           "\n------------------------------\nTotal time of 1:00\tPermutation: 2\t  Combination: "
           "3\n"
           "Song sequence: 2 "},
      {"with the star list",
       kThreeSongs,
       {"songs.txt", "--best=1"},
       0,
       kThreeSummary + best_notice("1") + kStarNotice + kStarList + kThreeLimits +
           kThreeLongBlocks.substr(0, kThreeLongBlocks.find("\n-----", 1))},
  };
  for (const OptionCase& c : cases) check(c);
}

TEST(Questions, CountAndGap) {
  const std::string count2 = "\nCombinations within the window: 2\n";
  const OptionCase cases[] = {
      {"count on the console",
       kThreeSongs,
       {"songs.txt", "--count"},
       0,
       kThreeSummary + kStarNotice + kStarList + kThreeLimits + count2},
      // No progress line: nothing is written block by block.
      {"count to a file",
       kThreeSongs,
       {"songs.txt", "/o=out.txt", "/s", "--count"},
       0,
       kThreeSummary + kStarNotice + kToFile,
       "",
       kStarList + kInputName + kThreeLimits + count2},
      {"count ignores the stop count",
       "1" + kThreeSongs.substr(1),
       {"songs.txt", "--count"},
       0,
       kThreeSummary + "REELCALC will stop after 1 combinations are found.\n" + kStarNotice +
           kStarList + kThreeLimits + count2},
      {"nothing fits",
       "0\n7:00\n6:00\nOne\n6:30\n",
       {"songs.txt", "--count"},
       0,
       "\nThere are 1 possible permutations of the 1 songs within 'SONGS.TXT'.\n"
       "\nMinimum time: 7:00\nMaximum time: 6:00\n\nCombinations within the window: 0\n"},
      // Four seconds between two songs: 6:45 becomes 6:49 and 6:10 becomes 6:14.
      {"gap",
       kThreeSongs,
       {"songs.txt", "--gap=4"},
       0,
       kThreeSummary + kStarNotice + kStarList + kThreeLimits + "Gap between songs: 0:04\n" +
           "\n------------------------------\n"
           "Total time of 6:49\tPermutation: 6\t  Combination: 1\n"
           "Song (2) Night Train\nSong (3) *Blue Moon\n"
           "\n------------------------------\n"
           "Total time of 6:14\tPermutation: 5\t  Combination: 2\n"
           "Song (1) Morning\nSong (3) *Blue Moon\n"},
      {"gap of zero is still named",
       kThreeSongs,
       {"songs.txt", "--gap=0", "/o=out.txt"},
       0,
       kThreeSummary + kStarNotice + kToFile + "\nWriting combination: 1 2",
       "",
       kStarList + kInputName + kThreeLimits + "Gap between songs: 0:00\n" + kThreeLongBlocks},
      // 16 seconds: 6:45 + 0:16 passes 7:00, 6:10 + 0:16 fits.
      {"gap with the count",
       kThreeSongs,
       {"songs.txt", "--count", "--gap=016"},
       0,
       kThreeSummary + kStarNotice + kStarList + kThreeLimits + "Gap between songs: 0:16\n" +
           "\nCombinations within the window: 1\n"},
      {"the longest gap",
       kThreeSongs,
       {"songs.txt", "--gap=3600"},
       0,
       kThreeSummary + kStarNotice + kStarList + kThreeLimits + "Gap between songs: 60:00\n"},
  };
  for (const OptionCase& c : cases) check(c);
}

// Four songs: only songs 3 and 4 (45:28) and songs 1 and 2 (45:10) fill
// the two sides of a C90.
const std::string kSidesList =
    "0\n45:00\n45:30\nMorning\n22:00\nNight Train\n23:10\nBlue Moon\n22:30\nNightfall\n22:58\n";
const std::string kSidesSummary =
    "\nThere are 15 possible permutations of the 4 songs within 'SONGS.TXT'.\n";
const std::string kSidesLimits = "\nMinimum time: 45:00\nMaximum time: 45:30\n";

TEST(Questions, BothSides) {
  const std::string long_block =
      "\n------------------------------\n"
      "Side A, total time of 45:28\tPermutation: 12\t  Combination: 1\n"
      "Song (3) Blue Moon\nSong (4) Nightfall\n"
      "Side B, total time of 45:10\tPermutation: 3\n"
      "Song (1) Morning\nSong (2) Night Train\n";
  const std::string short_block =
      "\n------------------------------\n"
      "Side A, total time of 45:28\tPermutation: 12\t  Combination: 1\n"
      "Song sequence: 3 4 \n"
      "Side B, total time of 45:10\tPermutation: 3\n"
      "Song sequence: 1 2 ";
  // The last title has no line end (its time is read from it): side B still
  // starts on a line of its own.
  const std::string unended =
      "0\n45:00\n45:30\nMorning\n22:00\nNight Train\n23:10\n*Blue Moon\n"
      "22:30\n22:58";
  const OptionCase cases[] = {
      {"long form on the console",
       kSidesList,
       {"songs.txt", "--sides"},
       0,
       kSidesSummary + kSidesLimits + long_block},
      {"short form to a file",
       kSidesList,
       {"songs.txt", "--sides", "/s", "/o=out.txt"},
       0,
       kSidesSummary + kToFile + "\nWriting combination: 1",
       "",
       kInputName + kSidesLimits + short_block},
      {"short form on the console",
       kSidesList,
       {"songs.txt", "/s", "--sides"},
       0,
       kSidesSummary + kSidesLimits + short_block},
      {"a title without a line end",
       unended,
       {"songs.txt", "--sides"},
       0,
       kSidesSummary + kStarNotice +
           "Only those combinations with the following songs will be reported:\n"
           "\t(3)\tBlue Moon\n" +
           kSidesLimits +
           "\n------------------------------\n"
           "Side A, total time of 45:28\tPermutation: 12\t  Combination: 1\n"
           "Song (3) *Blue Moon\nSong (4) 22:58\n"
           "Side B, total time of 45:10\tPermutation: 3\n"
           "Song (1) Morning\nSong (2) Night Train\n"},
      // Each side counts its own gap: 45:29 and 45:11.
      {"with a gap",
       kSidesList,
       {"songs.txt", "--sides", "--gap=1", "/s"},
       0,
       kSidesSummary + kSidesLimits + "Gap between songs: 0:01\n" +
           "\n------------------------------\n"
           "Side A, total time of 45:29\tPermutation: 12\t  Combination: 1\n"
           "Song sequence: 3 4 \n"
           "Side B, total time of 45:11\tPermutation: 3\n"
           "Song sequence: 1 2 "},
      // 45:28 + 0:03 passes 45:30: no plan is left.
      {"a gap too long for side A",
       kSidesList,
       {"songs.txt", "--sides", "--gap=3", "--count"},
       0,
       kSidesSummary + kSidesLimits + "Gap between songs: 0:03\n" +
           "\nCombinations within the window: 0\n"},
      {"count",
       kSidesList,
       {"songs.txt", "--count", "--sides"},
       0,
       kSidesSummary + kSidesLimits + "\nCombinations within the window: 1\n"},
      {"best",
       kSidesList,
       {"songs.txt", "--sides", "--best=4", "/o=out.txt"},
       0,
       kSidesSummary + best_notice("4") + kToFile + "\nWriting combination: 1",
       "",
       kInputName + kSidesLimits + long_block},
  };
  for (const OptionCase& c : cases) check(c);
}

TEST(Questions, BothSidesRefuseNegativeTimes) {
  const std::string refusal = "reelcalc: --sides needs playing times of zero or more\n";
  const std::string negative = "0\n1:00\n9:00\nOne\n2:00\nBackwards\n-0:10\n";
  const OptionCase cases[] = {
      {"to a file", negative, {"songs.txt", "--sides", "/o=out.txt"}, 1, "", refusal},
      {"with the count", negative, {"songs.txt", "--count", "--sides"}, 1, "", refusal},
      // Without --sides the same list runs as always.
      {"one side",
       negative,
       {"songs.txt", "--count"},
       0,
       "\nThere are 3 possible permutations of the 2 songs within 'SONGS.TXT'.\n"
       "\nMinimum time: 1:00\nMaximum time: 9:00\n\nCombinations within the window: 2\n"},
      // A zero-length song is no negative time.
      {"zero is allowed",
       "0\n0:00\n0:00\nSilence\n0:00\nMore silence\n0:00\n",
       {"songs.txt", "--sides", "/s"},
       0,
       "\nThere are 3 possible permutations of the 2 songs within 'SONGS.TXT'.\n"
       "\nMinimum time: 0:00\nMaximum time: 0:00\n"
       "\n------------------------------\n"
       "Side A, total time of 0:00\tPermutation: 2\t  Combination: 1\n"
       "Song sequence: 2 \n"
       "Side B, total time of 0:00\tPermutation: 1\n"
       "Song sequence: 1 "},
  };
  for (const OptionCase& c : cases) check(c);
}

// 99 songs of no length in a window of 0:00: every subset fits. Only a
// search that counts and ranks without visiting each one ends.
std::string silent_list(int stop) {
  std::string list = std::to_string(stop) + "\n0:00\n0:00\n";
  for (int k = 1; k <= 99; ++k) list += "S" + std::to_string(k) + "\n0:00\n";
  return list;
}

// "Song sequence: " and the songs 1 to 99 but those in `left_out`.
std::string sequence_without(const std::vector<int>& left_out) {
  std::string text = "Song sequence: ";
  for (int k = 1; k <= 99; ++k) {
    bool out = false;
    for (int skipped : left_out) out = out || skipped == k;
    if (!out) text += std::to_string(k) + " ";
  }
  return text;
}

TEST(Questions, CountsAndRanksTheLargestList) {
  const std::string summary =
      "\nThere are 633825300114114700748351602687 possible permutations of the 99 songs within "
      "'SONGS.TXT'.\n";
  const std::string limits = "\nMinimum time: 0:00\nMaximum time: 0:00\n";
  const std::string rule = "\n------------------------------\n";
  const OptionCase cases[] = {
      {"every subset",
       silent_list(0),
       {"songs.txt", "--count"},
       0,
       summary + limits + "\nCombinations within the window: 633825300114114700748351602687\n"},
      // (3^99 - 2 * 2^99 + 1) / 2: past 128 bits.
      {"every plan of two sides",
       silent_list(0),
       {"songs.txt", "--count", "--sides"},
       0,
       summary + limits +
           "\nCombinations within the window: "
           "85896253455335221205584888180155511368666317646\n"},
      // All totals tie: the listing's first three, 2^99 - 1 down.
      {"best of equal totals",
       silent_list(0),
       {"songs.txt", "--best=3", "/s", "/o=out.txt"},
       0,
       summary + best_notice("3") + kToFile + "\nWriting combination: 1 2 3",
       "",
       kInputName + limits + rule +
           "Total time of 0:00\tPermutation: 633825300114114700748351602687\t  Combination: 1\n" +
           sequence_without({}) + rule +
           "Total time of 0:00\tPermutation: 633825300114114700748351602686\t  Combination: 2\n" +
           sequence_without({1}) + rule +
           "Total time of 0:00\tPermutation: 633825300114114700748351602685\t  Combination: 3\n" +
           sequence_without({2})},
      // The walk puts every song on side A until song 1, which side A may
      // not keep too: B holds song 1, then song 2.
      {"two sides, first plans",
       silent_list(2),
       {"songs.txt", "--sides", "/s", "/o=out.txt"},
       0,
       summary + "REELCALC will stop after 2 combinations are found.\n" + kToFile +
           "\nWriting combination: 1 2",
       "",
       kInputName + limits + rule +
           "Side A, total time of 0:00\tPermutation: 633825300114114700748351602686\t"
           "  Combination: 1\n" +
           sequence_without({1}) + "\nSide B, total time of 0:00\tPermutation: 1\n" +
           "Song sequence: 1 " + rule +
           "Side A, total time of 0:00\tPermutation: 633825300114114700748351602685\t"
           "  Combination: 2\n" +
           sequence_without({2}) + "\nSide B, total time of 0:00\tPermutation: 2\n" +
           "Song sequence: 2 "},
      {"two sides, best of equal totals",
       silent_list(0),
       {"songs.txt", "--sides", "--best=2", "/s", "/o=out.txt"},
       0,
       summary + best_notice("2") + kToFile + "\nWriting combination: 1 2",
       "",
       kInputName + limits + rule +
           "Side A, total time of 0:00\tPermutation: 633825300114114700748351602686\t"
           "  Combination: 1\n" +
           sequence_without({1}) + "\nSide B, total time of 0:00\tPermutation: 1\n" +
           "Song sequence: 1 " + rule +
           "Side A, total time of 0:00\tPermutation: 633825300114114700748351602685\t"
           "  Combination: 2\n" +
           sequence_without({2}) + "\nSide B, total time of 0:00\tPermutation: 2\n" +
           "Song sequence: 2 "},
  };
  for (const OptionCase& c : cases) check(c);
}

// Counts of 99-song lists that no walk could finish, worked out by hand
// (stars) or by a table of running totals (negative times).
TEST(Questions, CountsKeepTheListingsRulesOnTheLargestList) {
  std::string starred = silent_list(0);
  starred.replace(starred.find("S1\n"), 3, "*S1\n");
  // Every third song runs backwards, so a subset may pass the upper limit
  // on its way and come back under it: the listing gives it up all the same.
  std::string backwards = "0\n0:00\n3:00\n";
  for (int k = 1; k <= 99; ++k) {
    backwards += "S" + std::to_string(k) + (k % 3 == 0 ? "\n-1:00\n" : "\n1:00\n");
  }
  const std::string summary =
      "\nThere are 633825300114114700748351602687 possible permutations of the 99 songs within "
      "'SONGS.TXT'.\n";
  const std::string star_head = kStarNotice +
                                "Only those combinations with the following songs will be "
                                "reported:\n\t(1)\tS1\n";
  const std::string limits = "\nMinimum time: 0:00\nMaximum time: 0:00\n";
  const OptionCase cases[] = {
      // Song 1 in, any of the other 98 in or out: 2^98.
      {"a required song",
       starred,
       {"songs.txt", "--count"},
       0,
       summary + star_head + limits +
           "\nCombinations within the window: 316912650057057350374175801344\n"},
      // Song 1 on side A or B, the others anywhere, neither side empty, each
      // plan once: (2 * 3^98 - 2 * 2^98) / 2.
      {"a required song on two sides",
       starred,
       {"songs.txt", "--count", "--sides"},
       0,
       summary + star_head + limits +
           "\nCombinations within the window: "
           "57264168970223480909360808805789457703836145545\n"},
      {"negative times",
       backwards,
       {"songs.txt", "--count"},
       0,
       summary + "\nMinimum time: 0:00\nMaximum time: 3:00\n" +
           "\nCombinations within the window: 1167059776799266127571498620\n"},
  };
  for (const OptionCase& c : cases) check(c);
}

}  // namespace

namespace {

// The smallest list that the count of two-sided plans once never finished:
// 31 songs on sides of 193:04, where neither the full table nor the halves
// fit their memory (bench/lists/edge31.txt; the count checked by
// tests/core/count_reference.py). It ends, and with the count.
TEST(Questions, CountOfBothSidesPastTheFullTable) {
  ScratchDir dir;
  dir.write("edge31.txt",
            reelcalc_test::read_file(std::string(REELCALC_SOURCE_DIR) + "/bench/lists/edge31.txt"));
  RunResult result = reelcalc_test::run_program(dir.path(), {"edge31.txt", "--sides", "--count"});
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string last = "\nCombinations within the window: 96705422754204\n";
  ASSERT_GE(result.out.size(), last.size());
  EXPECT_EQ(result.out.substr(result.out.size() - last.size()), last) << result.out;
}

}  // namespace
