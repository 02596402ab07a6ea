// Whole runs of the built program: command line, console texts, report
// files and exit status, compared byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/expected_help.h"
#include "support/run_program.h"
#include "support/three_songs.h"

namespace {

using reelcalc_test::file_exists;
using reelcalc_test::kStarList;
using reelcalc_test::kStarNotice;
using reelcalc_test::kThreeLimits;
using reelcalc_test::kThreeLongBlocks;
using reelcalc_test::kThreeShortBlocks;
using reelcalc_test::kThreeSongs;
using reelcalc_test::kThreeSummary;
using reelcalc_test::run_program;
using reelcalc_test::RunOptions;
using reelcalc_test::ScratchDir;

// The table-driven tests hand their cases to check(), which writes the song list to songs.txt in a
// fresh scratch directory, runs the program there and compares the exit status, both output
// streams and, where a case asks for it, a report file. Expected texts are joined from shared
// pieces, so a change to one piece reaches each case built on it. Tests that need a terminal, a
// full device or links to the list set up the run themselves. The directory starts without report
// files, so one found after a run was made by that run.
const char kUsage[] =
    "\nThe correct sytnax for this program is:\n"
    "\nreelcalc input_filename [/s] [/o=output_filename]";

// The summary and the notice of every run of the three-song list.
const std::string kThreeSongsSummary = kThreeSummary + kStarNotice;

// Cases fill this by position, so the order of the fields matters to each table, and a case that
// needs a late field must spell out the ones before it: "too many songs" gives two empty strings
// to reach err. A case may stop after out; it then expects an empty standard error and asks
// nothing about report files.
struct RunCase {
  const char* name;
  std::string list;               // written to songs.txt
  std::vector<std::string> args;  // after the program name
  int status;
  std::string out;               // standard output
  std::string report_file = "";  // the file expected to hold the report ("" for none)
  std::string report = "";       // its contents
  std::string err = "";          // standard error
};

// Runs one case in a directory of its own, so a file left by an earlier case cannot satisfy a
// later one. It has to return void because a failed ASSERT_TRUE is a plain return: a missing
// report file ends this case, skipping the last check, and the caller's loop goes on with the next
// one.
void check(const RunCase& c) {
  // The cases of a table all fail on the same lines below, so the name in the trace is what tells
  // them apart.
  SCOPED_TRACE(c.name);
  ScratchDir dir;
  dir.write("songs.txt", c.list);
  auto result = run_program(dir.path(), c.args);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  // An empty name means that files are not looked at, not that none may exist. Tests that need a
  // file to be absent check that themselves.
  if (!c.report_file.empty()) {
    // Asserted before reading, so that a case expecting an empty report still requires the file to
    // be there.
    ASSERT_TRUE(file_exists(dir.file(c.report_file))) << c.report_file;
    EXPECT_EQ(dir.read(c.report_file), c.report);
  }
  EXPECT_EQ(dir.read("songs.txt"), c.list) << "the song list must be left alone";
}

TEST(WholeRun, ReportsOfTheThreeSongList) {
  // With a report file named, the console gets a running combination number in place of the
  // blocks. The text stops right after the last number, with no line end; "1 2" means that two
  // combinations were found.
  const std::string to_file_console = std::string(kThreeSongsSummary) +
                                      "\nWriting valid combinations to the file: OUT.TXT\n"
                                      "\nWriting combination: 1 2";
  // The line with the input name belongs to a report in a file; the console cases below go from
  // the star list straight to the limits.
  const std::string file_head =
      std::string(kStarList) + "\nInput filename: SONGS.TXT\n" + kThreeLimits;
  // Besides pairing each form with each target, the table fixes how arguments are read: /s and /S
  // both choose the short form while /short does not, and the input name is used as typed, so
  // Songs.TXT does not find songs.txt where file names are case-sensitive. That message goes to
  // standard output, with nothing on standard error.
  const RunCase cases[] = {
      {"long form to a file",
       kThreeSongs,
       {"songs.txt", "/o=out.txt"},
       0,
       to_file_console,
       "out.txt",
       file_head + kThreeLongBlocks},
      {"short form to a file",
       kThreeSongs,
       {"songs.txt", "/S", "/o=out.txt"},
       0,
       to_file_console,
       "out.txt",
       file_head + kThreeShortBlocks},
      {"long form to the console",
       kThreeSongs,
       {"songs.txt"},
       0,
       std::string(kThreeSongsSummary) + kStarList + kThreeLimits + kThreeLongBlocks},
      {"short form to the console",
       kThreeSongs,
       {"songs.txt", "/s"},
       0,
       std::string(kThreeSongsSummary) + kStarList + kThreeLimits + kThreeShortBlocks},
      {"/short is not /s",
       kThreeSongs,
       {"songs.txt", "/short"},
       0,
       std::string(kThreeSongsSummary) + kStarList + kThreeLimits + kThreeLongBlocks},
      {"the input name in upper case",
       kThreeSongs,
       {"Songs.TXT"},
       1,
       "Could not find the input file: Songs.TXT\n"},
  };
  for (const RunCase& c : cases) check(c);
}

// A list saved on DOS or Windows (byte-order mark, CRLF, a closing Ctrl-Z)
// reads as the same list, and the report has plain line ends.
TEST(WholeRun, ReadsADosList) {
  // The path is joined at compile time from adjacent literals, so REELCALC_SOURCE_DIR must be
  // defined as a quoted string.
  const std::string dos_list =
      reelcalc_test::read_file(REELCALC_SOURCE_DIR "/tests/fixtures/dos-list.txt");
  // Guards the fixture itself: if a checkout or an editor turned its CRLF line ends into plain
  // ones, the run could still pass without testing them.
  ASSERT_NE(dos_list.find("\r\n"), std::string::npos);
  check({"dos list",
         dos_list,
         {"songs.txt"},
         0,
         std::string(kThreeSongsSummary) + kStarList + kThreeLimits + kThreeLongBlocks});
}

// A subset's number is a bit pattern in which bit k-1 stands for song k: 5 is binary 101, songs 1
// and 3, lasting 1:00 + 3:00 = 4:00, and 3 is binary 011, songs 1 and 2, lasting 3:00. Both limits
// are inclusive, as totals of exactly 3:00 and 4:00 are reported. The combination number counts
// the hits in the order they are found.
TEST(WholeRun, WalksSubsetsFromTheHighestNumberDown) {
  // Subsets 7 and 6 are too long, 5, 4 and 3 fit, 2 and 1 are too short.
  const std::string list = "0\n3:00\n4:00\nOne\n1:00\nTwo\n2:00\nThree\n3:00\n";
  // Three songs give 2^3 - 1 = 7, because the empty subset is not counted.
  const std::string summary =
      "\nThere are 7 possible permutations of the 3 songs within 'SONGS.TXT'.\n";
  const std::string limits = "\nMinimum time: 3:00\nMaximum time: 4:00\n";
  const std::string block5 =
      "\n------------------------------\nTotal time of 4:00\tPermutation: 5\t  Combination: 1\n"
      "Song (1) One\nSong (3) Three\n";
  const std::string block4 =
      "\n------------------------------\nTotal time of 3:00\tPermutation: 4\t  Combination: 2\n"
      "Song (3) Three\n";
  const std::string block3 =
      "\n------------------------------\nTotal time of 3:00\tPermutation: 3\t  Combination: 3\n"
      "Song (1) One\nSong (2) Two\n";
  // The first character of the list is its stop count, with 0 for no limit. Replacing just that
  // character keeps the songs and limits the same in each stop case.
  auto with_stop = [&](const std::string& stop) { return stop + list.substr(1); };
  auto stop_notice = [](const char* n) {
    return std::string("REELCALC will stop after ") + n + " combinations are found.\n";
  };
  // A stop count ends the walk after that many hits: 1 leaves block 5 alone, while 9 is not
  // reached and adds only the notice. A lower limit above the upper is no error; nothing fits and
  // the status stays 0. With both songs starred only subset 3 is reported, though 1 and 2 also
  // last between 0:00 and 9:00. An empty list still prints the summary, with the limits left
  // blank.
  const RunCase cases[] = {
      {"no stop count", list, {"songs.txt"}, 0, summary + limits + block5 + block4 + block3},
      {"stop after 1",
       with_stop("1"),
       {"songs.txt"},
       0,
       summary + stop_notice("1") + limits + block5},
      {"stop after 2",
       with_stop("2"),
       {"songs.txt"},
       0,
       summary + stop_notice("2") + limits + block5 + block4},
      {"stop count past the end",
       with_stop("9"),
       {"songs.txt"},
       0,
       summary + stop_notice("9") + limits + block5 + block4 + block3},
      {"lower limit above the upper",
       "0\n4:00\n3:00\nOne\n1:00\nTwo\n2:00\nThree\n3:00\n",
       {"songs.txt"},
       0,
       summary + "\nMinimum time: 4:00\nMaximum time: 3:00\n"},
      {"every song required",
       "0\n0:00\n9:00\n*One\n1:00\n*Two\n2:00\n",
       {"songs.txt"},
       0,
       "\nThere are 3 possible permutations of the 2 songs within 'SONGS.TXT'.\n"
       "The inputfile 'SONGS.TXT' has at least one song marked with a '*'.\n"
       "Only those combinations with the following songs will be reported:\n"
       "\t(1)\tOne\n\t(2)\tTwo\n"
       "\nMinimum time: 0:00\nMaximum time: 9:00\n"
       "\n------------------------------\nTotal time of 3:00\tPermutation: 3\t  Combination: 1\n"
       "Song (1) *One\nSong (2) *Two\n"},
      {"one song exactly on both limits",
       "0\n3:00\n3:00\nOnly\n3:00",
       {"songs.txt"},
       0,
       "\nThere are 1 possible permutations of the 1 songs within 'SONGS.TXT'.\n"
       "\nMinimum time: 3:00\nMaximum time: 3:00\n"
       "\n------------------------------\nTotal time of 3:00\tPermutation: 1\t  Combination: 1\n"
       "Song (1) Only\n"},
      // The last title has no line end, so the next text follows on its line.
      {"title without a line end",
       "0\n0:00\n0:00\nLast",
       {"songs.txt", "/o=out.txt"},
       0,
       "\nThere are 1 possible permutations of the 1 songs within 'SONGS.TXT'.\n"
       "\nWriting valid combinations to the file: OUT.TXT\n\nWriting combination: 1",
       "out.txt",
       "\nInput filename: SONGS.TXT\n\nMinimum time: 0:00\nMaximum time: 0:00\n"
       "\n------------------------------\nTotal time of 0:00\tPermutation: 1\t  Combination: 1\n"
       "Song (1) Last"},
      {"empty list",
       "",
       {"songs.txt"},
       0,
       "\nThere are 0 possible permutations of the 0 songs within 'SONGS.TXT'.\n"
       "\nMinimum time: \nMaximum time: \n"},
  };
  for (const RunCase& c : cases) check(c);
}

// The expected counts are 2^10 - 1, 2^40 - 1 and 2^99 - 1. The last one does not fit a 64-bit
// integer, so the program has to hold and print it in a wider form.
TEST(WholeRun, SummaryCountsEverySubset) {
  std::string ten = "0\n1:00\n0:30\n";  // a window nothing fits
  for (int k = 1; k <= 10; ++k) ten += "Song\n1:00\n";
  std::string forty = "0\n1:00\n0:30\n";
  for (int k = 1; k <= 40; ++k) forty += "Song\n1:00\n";
  // With so many songs the run can end only if the program does not visit the subsets one at a
  // time, even though none of them fits the window.
  std::string most = "0\n1:00\n0:30\n";
  for (int k = 1; k <= 99; ++k) most += "Song\n1:00\n";
  const std::string limits = "\nMinimum time: 1:00\nMaximum time: 0:30\n";
  const RunCase cases[] = {
      {"ten songs",
       ten,
       {"songs.txt"},
       0,
       "\nThere are 1023 possible permutations of the 10 songs within 'SONGS.TXT'.\n" + limits},
      {"forty songs",
       forty,
       {"songs.txt"},
       0,
       "\nThere are 1099511627775 possible permutations of the 40 songs within 'SONGS.TXT'.\n" +
           limits},
      {"the most songs",
       most,
       {"songs.txt"},
       0,
       "\nThere are 633825300114114700748351602687 possible permutations of the 99 songs within "
       "'SONGS.TXT'.\n" +
           limits},
  };
  for (const RunCase& c : cases) check(c);
}

// Runs the program with a terminal as its standard output and returns what
// the terminal received.
std::string run_on_terminal(const std::string& dir, const std::vector<std::string>& args) {
  return reelcalc_test::terminal_output(dir, [&] { reelcalc_test::exec_program(args); });
}

// The list has limits but no songs, which keeps the output down to the summary and the limits.
TEST(CommandLine, ClearsOnlyATerminal) {
  ScratchDir dir;
  dir.write("songs.txt", "0\n1:00\n0:30\n");
  const char kClear[] = "\x1b[H\x1b[2J";
  std::string seen = run_on_terminal(dir.path(), {"songs.txt"});
  // A search with rfind from position 0 can match only at the very start, so the clearing has to
  // come before any other output.
  EXPECT_EQ(seen.rfind(kClear, 0), 0u) << seen;
  EXPECT_NE(seen.find("There are 0 possible permutations"), std::string::npos) << seen;
  // The usage text leaves the screen alone.
  EXPECT_EQ(run_on_terminal(dir.path(), {}).find(kClear), std::string::npos);
  // A redirected report must not start with escape codes.
  auto redirected = run_program(dir.path(), {"songs.txt"});
  // Looks for the escape character alone, so that other sequences are ruled out here as well as
  // the clearing one.
  EXPECT_EQ(redirected.out.find('\x1b'), std::string::npos);
}

TEST(CommandLine, AQuickCountOnATerminalShowsNoProgress) {
  // Standard error is the terminal too, so a count may show how far it has
  // come; one that ends at once shows nothing of the kind.
  ScratchDir dir;
  // Three songs make seven subsets, so the count is over at once.
  dir.write("songs.txt", "0\n0:02\n0:05\nA\n0:02\nB\n0:03\n*C\n0:01\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"songs.txt", "--count"},
        std::vector<std::string>{"songs.txt", "--count", "--sides"}}) {
    const std::string seen = run_on_terminal(dir.path(), args);
    // This shows that the count really ran; the two absence checks below would also pass on a run
    // that printed nothing.
    EXPECT_NE(seen.find("Combinations within the window: "), std::string::npos) << seen;
    EXPECT_EQ(seen.find("counting"), std::string::npos) << seen;
    // ESC [K erases to the end of the line, which a progress text redrawn in place would need.
    EXPECT_EQ(seen.find("\x1b[K"), std::string::npos) << seen;
  }
}

// No argument prints the DOS usage alone; --help adds every option, one a
// line, and the exit statuses.
TEST(CommandLine, UsageAndVersion) {
  // No songs.txt is written here. The last entry names it and still has to succeed, so the help is
  // answered without needing the input.
  ScratchDir dir;
  const std::vector<std::vector<std::string>> usage_args = {
      {}, {"--help"}, {"-h"}, {"/?"}, {"--help", "songs.txt", "/o=out.txt"}};
  for (const auto& args : usage_args) {
    SCOPED_TRACE(args.empty() ? "no argument" : args[0]);
    auto result = run_program(dir.path(), args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, args.empty() ? kUsage : reelcalc_test::kHelp);
    EXPECT_EQ(result.err, "");
  }
  // One of the runs above gave /o=out.txt along with --help; the report file must not be created
  // then.
  EXPECT_FALSE(file_exists(dir.file("out.txt")));
  auto version = run_program(dir.path(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "reelcalc " REELCALC_VERSION "\n");
}

TEST(CommandLine, ReportFileOptions) {
  const std::string file_head =
      std::string(kStarList) + "\nInput filename: SONGS.TXT\n" + kThreeLimits;
  const std::string console_for =
      std::string(kThreeSongsSummary) + "\nWriting valid combinations to the file: ";
  // A case can check only one report file, so the rule about the last option takes two: one finds
  // a.txt created but empty, the other finds the whole report in b.txt.
  const RunCase cases[] = {
      // "/O=" may stand anywhere in the argument; the name follows the first '='.
      {"option inside an argument",
       kThreeSongs,
       {"songs.txt", "x/o=a.txt"},
       0,
       console_for + "A.TXT\n\nWriting combination: 1 2",
       "a.txt",
       file_head + kThreeLongBlocks},
      // The file is created with its name as typed; the console shows it in upper case.
      {"name keeps its case",
       kThreeSongs,
       {"songs.txt", "/O=Side-A.Report"},
       0,
       console_for + "SIDE-A.REPORT\n\nWriting combination: 1 2",
       "Side-A.Report",
       file_head + kThreeLongBlocks},
      // Only the last option decides; the file of an earlier one is left empty.
      {"last option decides",
       kThreeSongs,
       {"songs.txt", "/o=a.txt", "/s", "/o=b.txt"},
       0,
       console_for + "B.TXT\n\nWriting combination: 1 2",
       "a.txt",
       ""},
      {"last option decides, its report",
       kThreeSongs,
       {"songs.txt", "/o=a.txt", "/o=b.txt"},
       0,
       console_for + "B.TXT\n\nWriting combination: 1 2",
       "b.txt",
       file_head + kThreeLongBlocks},
  };
  for (const RunCase& c : cases) check(c);
}

TEST(Failures, ReportedWithStatusOne) {
  const std::string console_report =
      std::string(kThreeSongsSummary) + kStarList + kThreeLimits + kThreeLongBlocks;
  std::string hundred = "0\n1:00\n2:00\n";
  // One song more than the 99 that SummaryCountsEverySubset shows to be accepted.
  for (int k = 1; k <= 100; ++k) hundred += "Song\n1:00\n";
  // An input that cannot be found is told on standard output, the other failures on standard
  // error. Status 1 does not mean that no report was made: when none/a.txt fails, b.txt still gets
  // the full one. /dev/full can be opened and fails only when written to, so the console shows
  // both combination numbers instead of falling back to the report.
  const RunCase cases[] = {
      {"missing input", kThreeSongs, {"nope.txt"}, 1, "Could not find the input file: nope.txt\n"},
      {"input is a folder", kThreeSongs, {"."}, 1, "Could not find the input file: .\n"},
      {"too many songs",
       hundred,
       {"songs.txt"},
       1,
       "",
       "",
       "",
       "reelcalc: too many songs in the list (at most 99)\n"},
      // A report file that cannot be created leaves the report on the console.
      {"report file in a missing folder",
       kThreeSongs,
       {"songs.txt", "/o=none/out.txt"},
       1,
       console_report,
       "",
       "",
       "reelcalc: cannot create the report file none/out.txt: No such file or directory\n"},
      {"empty report name",
       kThreeSongs,
       {"songs.txt", "/o="},
       1,
       console_report,
       "",
       "",
       "reelcalc: cannot create the report file : No such file or directory\n"},
      {"an earlier report file fails",
       kThreeSongs,
       {"songs.txt", "/o=none/a.txt", "/o=b.txt"},
       1,
       std::string(kThreeSongsSummary) +
           "\nWriting valid combinations to the file: B.TXT\n\nWriting combination: 1 2",
       "b.txt",
       std::string(kStarList) + "\nInput filename: SONGS.TXT\n" + kThreeLimits + kThreeLongBlocks,
       "reelcalc: cannot create the report file none/a.txt: No such file or directory\n"},
      {"report to a full device",
       kThreeSongs,
       {"songs.txt", "/o=/dev/full"},
       1,
       std::string(kThreeSongsSummary) +
           "\nWriting valid combinations to the file: /DEV/FULL\n\nWriting combination: 1 2",
       "",
       "",
       "reelcalc: cannot write the report file /dev/full: No space left on device\n"},
  };
  for (const RunCase& c : cases) check(c);
}

TEST(Failures, ConsoleOnAFullDevice) {
  ScratchDir dir;
  dir.write("songs.txt", kThreeSongs);
  RunOptions options;
  // On Linux a write to /dev/full fails with ENOSPC, the "No space left on device" of the message.
  // The failure can show only in the status and on standard error.
  options.stdout_path = "/dev/full";
  auto result = run_program(dir.path(), {"songs.txt"}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "reelcalc: cannot write to standard output: No space left on device\n");
}

// Opening the song list for writing would empty it before it is read, so
// every spelling of it is refused before any report file is opened.
TEST(Failures, RefusesToOverwriteTheInput) {
  // All five lead to the same file, but comparing names would catch only the first. The hard link
  // is not even resolved by following links, so the files themselves have to be compared. DIR
  // stands for the scratch directory's name.
  const std::vector<std::string> spellings = {"songs.txt", "./songs.txt", "../DIR/songs.txt",
                                              "link.txt", "hard.txt"};
  for (const std::string& spelling : spellings) {
    SCOPED_TRACE(spelling);
    // Made anew for each spelling, because creating link.txt or hard.txt a second time would fail.
    ScratchDir dir;
    dir.write("songs.txt", kThreeSongs);
    // A relative target is resolved from the folder that holds the link, so the bare name is
    // enough.
    ASSERT_EQ(::symlink("songs.txt", dir.file("link.txt").c_str()), 0);
    ASSERT_EQ(::link(dir.file("songs.txt").c_str(), dir.file("hard.txt").c_str()), 0);
    std::string name = spelling;
    // The directory's name is known only once it exists: a path of /tmp/abc gives abc, and the
    // spelling becomes ../abc/songs.txt.
    std::string base = dir.path().substr(dir.path().rfind('/') + 1);
    if (name.rfind("../DIR/", 0) == 0) name = "../" + base + "/songs.txt";
    // new.txt is given first, so a program that opened report files while still reading its
    // options would have created it before reaching the refused name.
    auto result = run_program(dir.path(), {"songs.txt", "/o=new.txt", "/o=" + name});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "reelcalc: refusing to overwrite the input file: " + name + "\n");
    EXPECT_EQ(dir.read("songs.txt"), kThreeSongs);
    EXPECT_FALSE(file_exists(dir.file("new.txt"))) << "nothing is created on this path";
  }
}

}  // namespace
