// Whole runs under faults: failing streams, awkward inputs and report names,
// very large or endless lists, and a report into the console's own file.
// Each run must end with the right status and message
// and leave every file as it should be: the song list intact and no report
// file emptied by a run that could not read its list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/three_songs.h"

namespace {

using reelcalc_test::file_exists;
using reelcalc_test::kInputName;
using reelcalc_test::kStarList;
using reelcalc_test::kStarNotice;
using reelcalc_test::kThreeLimits;
using reelcalc_test::kThreeLongBlocks;
using reelcalc_test::kThreeOnConsole;
using reelcalc_test::kThreeReportFile;
using reelcalc_test::kThreeSongs;
using reelcalc_test::kThreeSummary;
using reelcalc_test::kToFile;
using reelcalc_test::peak_memory_kb;
using reelcalc_test::program_dir;
using reelcalc_test::run_bounded;
using reelcalc_test::run_program;
using reelcalc_test::RunOptions;
using reelcalc_test::RunResult;
using reelcalc_test::ScratchDir;

// The console of a run of kThreeSongs whose report went to the file named upper.
std::string console_to_file(const std::string& upper) {
  // Upper must be given in capitals already, because the program shows the report name that way.
  // The numbers at the end are its progress count, one for each combination found, and no line
  // feed follows the last one.
  return kThreeSummary + kStarNotice + "\nWriting valid combinations to the file: " + upper +
         "\n\nWriting combination: 1 2";
}

// Tests compare the whole of standard error with this, so a second message or a lost line feed
// fails them as surely as wrong wording.
std::string error_line(const std::string& message) { return "reelcalc: " + message + "\n"; }

// Asking the C library for the text keeps the expected messages in step with the system the tests
// run on, whatever its wording for an errno value.
std::string reason(int error) { return std::strerror(error); }

// A list of `songs` songs of one second each whose window lets every subset
// through: a run that does not stop on a failed write never ends.
std::string endless_list(int songs) {
  // The three header lines are the stop count, the shortest total and the longest total. A stop
  // count of 0 sets no limit, so nothing in the list itself ends the search early.
  std::string list = "0\n0:00\n999:00\n";
  for (int k = 1; k <= songs; ++k) list += "Song " + std::to_string(k) + "\n0:01\n";
  return list;
}

// The standard output of a run: captured, sent to a file, or closed.
enum class Stdout { kCaptured, kDevFull, kClosed };

// For kCaptured the options stay at their defaults. /dev/full is a Linux device that opens
// normally but fails each write with ENOSPC, so the fault shows up only once output is really
// written.
RunOptions with_stdout(Stdout kind) {
  RunOptions options;
  if (kind == Stdout::kDevFull) options.stdout_path = "/dev/full";
  if (kind == Stdout::kClosed) options.close_stdout = true;
  return options;
}

// One row of the table below. The flag is false both when the report was meant for another place
// and when its own device failed, since out.txt is then not part of the run.
struct WriteFailure {
  const char* name;
  Stdout out;
  std::vector<std::string> args;  // after songs.txt
  std::string err;
  bool report_file_complete;  // out.txt holds the whole report
};

// Two promises are checked together: a failed write on either stream gives status 1 with exactly
// one message, and a console that fails does not cut short a report going to a file.
TEST(WriteFailures, ReportedWithStatusOneAndTheReportFileStaysWhole) {
  const WriteFailure cases[] = {
      {"report to a full device",
       Stdout::kCaptured,
       {"/o=/dev/full"},
       error_line("cannot write the report file /dev/full: " + reason(ENOSPC)),
       false},
      {"console to a full device, report to a file",
       Stdout::kDevFull,
       {"/o=out.txt"},
       error_line("cannot write to standard output: " + reason(ENOSPC)),
       true},
      {"console closed, report to a file",
       Stdout::kClosed,
       {"/o=out.txt"},
       error_line("cannot write to standard output: " + reason(EBADF)),
       true},
      {"report on a full console",
       Stdout::kDevFull,
       {},
       error_line("cannot write to standard output: " + reason(ENOSPC)),
       false},
      {"report on a closed console",
       Stdout::kClosed,
       {},
       error_line("cannot write to standard output: " + reason(EBADF)),
       false},
  };
  for (const WriteFailure& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write("songs.txt", kThreeSongs);
    std::vector<std::string> args = {"songs.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult result = run_program(dir.path(), args, with_stdout(c.out));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    // Only the captured case has console text to compare. The device name appears in capitals
    // there but as typed in the error message, and both progress numbers are expected although the
    // report itself could not be written.
    if (c.out == Stdout::kCaptured) {
      EXPECT_EQ(result.out, console_to_file("/DEV/FULL"));
    }
    // The console failed in these rows, yet the file must hold every block, so the program may not
    // give up on the report when only its progress text is lost.
    if (c.report_file_complete) {
      EXPECT_EQ(dir.read("out.txt"), kThreeReportFile);
    }
    EXPECT_EQ(dir.read("songs.txt"), kThreeSongs);
  }
}

// Only the status and the message are checked. How far the progress count got before the failure
// was noticed is left open, so standard output is not compared.
TEST(WriteFailures, EndTheSearchWhenTheReportCannotBeWritten) {
  // 2^30 qualifying subsets: only stopping at the failed write ends these.
  const struct {
    const char* name;
    Stdout out;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"report to a full device",
       Stdout::kCaptured,
       {"/o=/dev/full"},
       error_line("cannot write the report file /dev/full: " + reason(ENOSPC))},
      {"report on a full console",
       Stdout::kDevFull,
       {},
       error_line("cannot write to standard output: " + reason(ENOSPC))},
      {"report on a closed console",
       Stdout::kClosed,
       {},
       error_line("cannot write to standard output: " + reason(EBADF))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    // Thirty songs of one second add up to 0:30 at most, far inside the 999:00 window, so all
    // 1,073,741,823 non-empty subsets qualify.
    dir.write("songs.txt", endless_list(30));
    std::vector<std::string> args = {"songs.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult result = run_program(dir.path(), args, with_stdout(c.out));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
  }
}

// Runs the program in dir as run_program does, but with the standard
// streams of `closed` closed.
RunResult run_with_closed_streams(const std::string& dir, const std::vector<std::string>& args,
                                  const std::vector<int>& closed) {
  // The descriptors have to be closed before exec_program, as exec replaces the process and a
  // closed descriptor stays closed in the new program. The reelcalc run thus starts with those
  // numbers free.
  return reelcalc_test::run_child(dir, RunOptions{}, [&] {
    for (int fd : closed) ::close(fd);
    reelcalc_test::exec_program(args);
  });
}

TEST(WriteFailures, ClosedStandardStreamsNeverLendTheirSlotToTheReportFile) {
  const struct {
    const char* name;
    std::vector<int> closed;
    std::vector<std::string> options;  // after songs.txt
    std::string out, err;
  } cases[] = {
      {"standard input and output closed",
       {0, 1},
       {"/o=out.txt"},
       "",
       error_line("cannot write to standard output: " + reason(EBADF))},
      // The message about the first report file must not land in the last.
      {"standard error closed",
       {2},
       {"/o=missing/a.txt", "/o=out.txt"},
       console_to_file("OUT.TXT"),
       ""},
      {"every standard stream closed", {0, 1, 2}, {"/o=missing/a.txt", "/o=out.txt"}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write("songs.txt", kThreeSongs);
    std::vector<std::string> args = {"songs.txt"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult result = run_with_closed_streams(dir.path(), args, c.closed);
    // Each row has its own cause for status 1: the first cannot write its console, the second
    // cannot create missing/a.txt, and the third meets both. Where descriptor 2 is closed the
    // status is the only sign of trouble, as no message can be seen.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(dir.read("out.txt"), kThreeReportFile);
    EXPECT_EQ(dir.read("songs.txt"), kThreeSongs);
  }
}

// The inputs are a folder, a link whose target is gone, a name that does not exist, and the folder
// with a trailing slash. They share one answer, which goes to standard output and not to standard
// error, with the name as typed.
TEST(InputFaults, UnusableInputIsNotFoundAndNoReportFileIsTouched) {
  ScratchDir dir;
  ::mkdir(dir.file("folder").c_str(), 0755);
  dir.write("gone.txt", kThreeSongs);
  // The link is made first and its target removed afterwards, which leaves a name that exists in
  // the folder but cannot be opened.
  ASSERT_EQ(::symlink("gone.txt", dir.file("vanished.txt").c_str()), 0);
  ::remove(dir.file("gone.txt").c_str());
  // Old contents make damage visible: a run that opened the report file for writing before
  // checking its input would leave it empty.
  dir.write("out.txt", "yesterday's report\n");
  for (const char* input : {"folder", "vanished.txt", "missing.txt", "folder/"}) {
    SCOPED_TRACE(input);
    RunResult result = run_program(dir.path(), {input, "/o=out.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, std::string("Could not find the input file: ") + input + "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.read("out.txt"), "yesterday's report\n");
  }
}

TEST(InputFaults, UnreadableInputIsNotFound) {
  ScratchDir dir;
  dir.write("songs.txt", kThreeSongs);
  ::chmod(dir.file("songs.txt").c_str(), 0);
  // Root may read a file of mode 0, so the run would succeed and the expectations below would be
  // wrong. The test asks the system instead of checking for a user number.
  if (::access(dir.file("songs.txt").c_str(), R_OK) == 0) {
    GTEST_SKIP() << "this user reads files of any mode";
  }
  RunResult result = run_program(dir.path(), {"songs.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Could not find the input file: songs.txt\n");
  ::chmod(dir.file("songs.txt").c_str(), 0644);
  // The comparison works only because the mode was put back just before; the test could not read
  // the file otherwise.
  EXPECT_EQ(dir.read("songs.txt"), kThreeSongs);
}

TEST(InputFaults, ReadErrorIsReportedAndLeavesTheReportFileAlone) {
  // Reading a process's memory from its start fails, even for root.
  ScratchDir dir;
  dir.write("out.txt", "yesterday's report\n");
  // The name opens without error and only the first read fails, as nothing is mapped at address 0.
  // That sets this case apart from a missing input: the message goes to standard error and gives
  // the system's reason.
  RunResult result = run_program(dir.path(), {"/proc/self/mem", "/o=out.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, error_line("cannot read the input file /proc/self/mem: " + reason(EIO)));
  EXPECT_EQ(dir.read("out.txt"), "yesterday's report\n");
}

// The rows reach one file by hard link, symbolic link, relative detour and absolute path, so
// comparing the spelling of the names would miss most of them. The refusal must come before any
// report file is opened, because opening one for writing would empty the list.
TEST(ReportNames, EveryNameOfTheInputIsRefusedAndNothingIsOpened) {
  ScratchDir dir;
  dir.write("songs.txt", kThreeSongs);
  ::mkdir(dir.file("sub").c_str(), 0755);
  ASSERT_EQ(::link(dir.file("songs.txt").c_str(), dir.file("hard.txt").c_str()), 0);
  ASSERT_EQ(::symlink("songs.txt", dir.file("soft.txt").c_str()), 0);
  // The message repeats the name as typed after the option, not a resolved path. The rows also
  // show that the option is recognised with a capital O and with another letter in front of it, as
  // in x/o=songs.txt.
  const struct {
    std::string input;
    std::vector<std::string> options;
    std::string refused;  // the name in the message
  } cases[] = {
      {"songs.txt", {"/o=songs.txt"}, "songs.txt"},
      {"songs.txt", {"/o=hard.txt"}, "hard.txt"},
      {"songs.txt", {"/o=soft.txt"}, "soft.txt"},
      {"songs.txt", {"/o=./songs.txt"}, "./songs.txt"},
      {"songs.txt", {"/o=sub/../songs.txt"}, "sub/../songs.txt"},
      {"songs.txt", {"/o=" + dir.file("songs.txt")}, dir.file("songs.txt")},
      {"soft.txt", {"/o=songs.txt"}, "songs.txt"},
      {"./sub/../hard.txt", {"x/o=songs.txt"}, "songs.txt"},
      // An earlier, harmless report file is not created either.
      {"songs.txt", {"/o=other.txt", "/s", "/O=hard.txt"}, "hard.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + " " + c.options.back());
    std::vector<std::string> args = {c.input};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult result = run_program(dir.path(), args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, error_line("refusing to overwrite the input file: " + c.refused));
    EXPECT_EQ(dir.read("songs.txt"), kThreeSongs);
    EXPECT_FALSE(file_exists(dir.file("other.txt")));
  }
}

TEST(ReportNames, NamedPipeThatIsAlsoTheInputIsRefused) {
  // Writing the report into the pipe the list came from would wait for a
  // reader forever.
  ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  // Opening a named pipe for writing blocks until someone opens it for reading, so the list is fed
  // from a child while the parent runs the program. The child leaves through _exit so that it does
  // not run the test framework's exit work or flush buffers copied from the parent.
  pid_t writer = ::fork();
  if (writer == 0) {
    int fd = ::open(dir.file("pipe").c_str(), O_WRONLY);
    [[maybe_unused]] ssize_t written = ::write(fd, kThreeSongs.data(), kThreeSongs.size());
    ::_exit(0);
  }
  RunResult result = run_program(dir.path(), {"pipe", "/o=pipe"});
  ::waitpid(writer, nullptr, 0);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, error_line("refusing to overwrite the input file: pipe"));
}

// Sharing a device does no harm to a list, so the refusal does not extend to it. Reading /dev/null
// gives an empty list, hence 0 songs, 2^0 - 1 = 0 permutations and no number after the last colon.
TEST(ReportNames, DeviceThatIsAlsoTheInputIsNotRefused) {
  ScratchDir dir;
  RunResult result = run_program(dir.path(), {"/dev/null", "/o=/dev/null"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "\nThere are 0 possible permutations of the 0 songs within '/DEV/NULL'.\n"
            "\nWriting valid combinations to the file: /DEV/NULL\n\nWriting combination:");
  EXPECT_EQ(result.err, "");
}

// The reason the system gives for not creating path, or 0 when it can.
int create_error(const std::string& path) {
  // O_EXCL makes the call fail when the path already exists, so the removal below can only delete
  // a file made here.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return errno;
  ::close(fd);
  ::remove(path.c_str());
  return 0;
}

// A report file that cannot be created does not cost the user the report: the full text goes to
// the console instead. The status is still 1, and the message carries the errno text for that kind
// of bad name.
TEST(ReportNames, FileThatCannotBeCreatedLeavesTheReportOnTheConsole) {
  ScratchDir dir;
  dir.write("songs.txt", kThreeSongs);
  ::mkdir(dir.file("folder").c_str(), 0755);
  const struct {
    std::string name;
    int error;
  } cases[] = {
      {"missing/out.txt", ENOENT},
      {"", ENOENT},  // an empty name names no file
      {"folder", EISDIR},
      {"songs.txt/out.txt", ENOTDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult result = run_program(dir.path(), {"songs.txt", "/o=" + c.name});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, kThreeOnConsole);
    EXPECT_EQ(result.err,
              error_line("cannot create the report file " + c.name + ": " + reason(c.error)));
    EXPECT_EQ(dir.read("songs.txt"), kThreeSongs);
  }
}

TEST(ReportNames, ReadOnlyFolder) {
  ScratchDir dir;
  dir.write("songs.txt", kThreeSongs);
  ::mkdir(dir.file("locked").c_str(), 0555);
  // Probing with the test's own user gives the very reason the program should meet, so no errno
  // value is written down here. A result of 0 means the folder's mode does not bind this user, and
  // the case cannot be tested.
  int error = create_error(dir.file("locked/out.txt"));
  if (error == 0) GTEST_SKIP() << "this user writes into read-only folders";
  RunResult result = run_program(dir.path(), {"songs.txt", "/o=locked/out.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, kThreeOnConsole);
  EXPECT_EQ(result.err,
            error_line("cannot create the report file locked/out.txt: " + reason(error)));
  EXPECT_FALSE(file_exists(dir.file("locked/out.txt")));
}

TEST(ReportNames, OnlyTheLastReportOptionDecidesWhereTheReportGoes) {
  ScratchDir dir;
  dir.write("songs.txt", kThreeSongs);
  // The first fails, the last takes the report.
  RunResult result = run_program(dir.path(), {"songs.txt", "/o=missing/a.txt", "/o=b.txt"});
  // The failure of the first name still decides the status, even though the last name received the
  // complete report.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, console_to_file("B.TXT"));
  EXPECT_EQ(result.err,
            error_line("cannot create the report file missing/a.txt: " + reason(ENOENT)));
  EXPECT_EQ(dir.read("b.txt"), kThreeReportFile);

  // The first is created and left empty, the last fails: the console has it.
  dir.write("a.txt", "old text\n");
  result = run_program(dir.path(), {"songs.txt", "/o=a.txt", "/o=missing/b.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, kThreeOnConsole);
  EXPECT_EQ(result.err,
            error_line("cannot create the report file missing/b.txt: " + reason(ENOENT)));
  EXPECT_TRUE(file_exists(dir.file("a.txt")));
  EXPECT_EQ(dir.read("a.txt"), "");
}

TEST(LargeInputs, FiftyMegabyteTitleIsKeptWhole) {
  ScratchDir dir;
  // 50 << 20 is 52,428,800 characters, below the 64 MiB a list may hold, so the title has to come
  // through uncut and not be refused.
  const std::string title(50 << 20, 'T');
  dir.write("songs.txt", "0\n0:00\n10:00\n" + title + "\n3:00\n");
  RunResult result = run_program(dir.path(), {"songs.txt", "/o=out.txt"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(dir.read("out.txt"),
            "\nInput filename: SONGS.TXT\n\nMinimum time: 0:00\nMaximum time: 10:00\n"
            "\n------------------------------\n"
            "Total time of 3:00\tPermutation: 1\t  Combination: 1\nSong (1) " +
                title + "\n");
}

// At most 99 songs are accepted, so 100 is the smallest list over the limit. The count must be
// checked before the report file is opened, or yesterday's report would be lost.
TEST(LargeInputs, TooManySongsLeaveTheReportFileAlone) {
  const struct {
    const char* name;
    int songs;
  } cases[] = {{"100 songs", 100}, {"10 million lines", 5'000'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::string list = "0\n0:00\n1:00\n";
    // Each song takes 10 bytes, 5 for the title line and 5 for the time. The large case is thus
    // about 50 MB, under the 64 MiB limit, and is refused for its number of songs and not for its
    // size.
    list.reserve(list.size() + c.songs * 10);
    for (int k = 0; k < c.songs; ++k) list += "Song\n0:01\n";
    dir.write("songs.txt", list);
    dir.write("out.txt", "yesterday's report\n");
    RunResult result = run_program(dir.path(), {"songs.txt", "/o=out.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, error_line("too many songs in the list (at most 99)"));
    EXPECT_EQ(dir.read("out.txt"), "yesterday's report\n");
  }
}

TEST(LargeInputs, NothingAfterTheEndOfTheListIsRead) {
  // Ten million lines follow the empty line that ends the list.
  ScratchDir dir;
  // The one song lasts exactly as long as both ends of the window, so finding it also shows that
  // the limits are inclusive. Were the lines after the empty one read as songs, the list would
  // exceed 99 and be refused.
  std::string list = "0\n1:00\n1:00\nOnly\n1:00\n\n";
  for (int k = 0; k < 10'000'000; ++k) list += "x\n";
  dir.write("songs.txt", list);
  RunResult result = run_program(dir.path(), {"songs.txt", "/s"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "\nThere are 1 possible permutations of the 1 songs within 'SONGS.TXT'.\n"
            "\nMinimum time: 1:00\nMaximum time: 1:00\n"
            "\n------------------------------\n"
            "Total time of 1:00\tPermutation: 1\t  Combination: 1\nSong sequence: 1 ");
}

// A lone carriage return counts as a line end too. The header lines are then blank, which is why
// both times print as nothing, and no song follows them.
TEST(LargeInputs, ListOfOnlyLineEndsHasNoSongs) {
  for (const char* line_end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(line_end));
    ScratchDir dir;
    std::string list;
    for (int k = 0; k < 100'000; ++k) list += line_end;
    dir.write("empty.txt", list);
    RunResult result = run_program(dir.path(), {"empty.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "\nThere are 0 possible permutations of the 0 songs within 'EMPTY.TXT'.\n"
              "\nMinimum time: \nMaximum time: \n");
  }
}

TEST(LargeInputs, HugeStopCountNeverStopsTheSearch) {
  ScratchDir dir;
  // The stop count has 20 digits and does not fit in 64 bits. It is held at the largest signed
  // value, 2^63 - 1, instead of wrapping to a small or negative number that would end the search
  // early.
  dir.write("songs.txt", "99999999999999999999\n0:00\n99:00\nA\n1:00\nB\n2:00\n");
  RunResult result = run_program(dir.path(), {"songs.txt", "/s"});
  EXPECT_EQ(result.status, 0);
  // A permutation number is a subset in binary, with song 1 as the lowest bit, and the search runs
  // downwards. Here 3 is binary 11, songs 1 and 2 for 3:00; 2 is binary 10, song 2 alone; 1 is
  // song 1 alone.
  EXPECT_EQ(result.out,
            "\nThere are 3 possible permutations of the 2 songs within 'SONGS.TXT'.\n"
            "REELCALC will stop after 9223372036854775807 combinations are found.\n"
            "\nMinimum time: 0:00\nMaximum time: 99:00\n"
            "\n------------------------------\n"
            "Total time of 3:00\tPermutation: 3\t  Combination: 1\nSong sequence: 1 2 "
            "\n------------------------------\n"
            "Total time of 2:00\tPermutation: 2\t  Combination: 2\nSong sequence: 2 "
            "\n------------------------------\n"
            "Total time of 1:00\tPermutation: 1\t  Combination: 3\nSong sequence: 1 ");
}

// The number of subsets, 2^99 - 1, is far wider than 64 bits and must still print exactly. Every
// subset fits the window, so only the stop count of 2 ends the run.
TEST(LargeInputs, NinetyNineSongsStopAtTheStopCount) {
  ScratchDir dir;
  std::string list = "2\n0:00\n999:00\n";
  for (int k = 1; k <= 99; ++k) list += "S\n0:01\n";
  dir.write("songs.txt", list);
  RunResult result = run_program(dir.path(), {"songs.txt", "/o=out.txt", "/s"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "\nThere are 633825300114114700748351602687 possible permutations of the 99 songs "
            "within 'SONGS.TXT'.\nREELCALC will stop after 2 combinations are found.\n"
            "\nWriting valid combinations to the file: OUT.TXT\n\nWriting combination: 1 2");
  std::string numbers;
  for (int k = 1; k <= 99; ++k) numbers += std::to_string(k) + " ";
  // The first hit has all 99 bits set: every song, 99 seconds, 1:39. The next number down clears
  // the lowest bit, so song 1 drops out and the total is 1:38. Cutting the first two characters of
  // the number list removes just "1 ".
  EXPECT_EQ(
      dir.read("out.txt"),
      "\nInput filename: SONGS.TXT\n\nMinimum time: 0:00\nMaximum time: 999:00\n"
      "\n------------------------------\n"
      "Total time of 1:39\tPermutation: 633825300114114700748351602687\t  Combination: 1\n"
      "Song sequence: " +
          numbers +
          "\n------------------------------\n"
          "Total time of 1:38\tPermutation: 633825300114114700748351602686\t  Combination: 2\n"
          "Song sequence: " +
          numbers.substr(2));
}

// Half of the 24 songs fill the window exactly, and choosing 12 of 24 gives the largest number of
// equal-sized subsets. Memory has to stay flat because each combination is written out as it is
// found.
TEST(Memory, ReportOfMillionsOfCombinationsDoesNotGrowTheProcess) {
  // 24 songs of one minute and a window of 12:00: 2,704,156 combinations,
  // a report of 250 MB in the short form and 700 MB in the long one.
  ScratchDir dir;
  std::string list = "0\n12:00\n12:00\n";
  for (int k = 1; k <= 24; ++k) list += "Song " + std::to_string(k) + "\n1:00\n";
  dir.write("dense.txt", list);
  RunOptions options;
  options.stdout_path = "/dev/null";
  // The short form goes to standard output and the long form to a report file, so both ways of
  // writing are measured. Each ends in /dev/null, which keeps disk space out of the test.
  for (const char* option : {"/s", "/o=/dev/null"}) {
    SCOPED_TRACE(option);
    long peak_kb = peak_memory_kb(dir.path(), {"dense.txt", option}, options);
    // A peak of zero or less would slip under the upper bound below, so it is ruled out first.
    ASSERT_GT(peak_kb, 0);
    EXPECT_LT(peak_kb, 64 * 1024) << "peak resident memory in kB";
  }
}

// Endless or huge inputs are refused before anything is created.
TEST(Hardening, RefusesListsLargerThan64MiB) {
  const std::size_t kLimit = std::size_t{64} << 20;
  // A stop-count line padded with blanks to make the list exactly kLimit
  // bytes, or one byte more.
  const std::string rest = "\n0:00\n9:00\nOne\n1:00\n";
  // The size is one byte for the digit, then the blanks, then the 20 bytes of rest. For the limit
  // of 67,108,864 bytes that makes 67,108,843 blanks, and the stop count must still read as 0.
  auto padded = [&](std::size_t size) {
    return "0" + std::string(size - 1 - rest.size(), ' ') + rest;
  };
  const std::string refusal_of = "reelcalc: refusing the input file ";
  const std::string why = ": a song list holds at most 64 MiB\n";
  {
    SCOPED_TRACE("exactly 64 MiB");
    ScratchDir dir;
    dir.write("songs.txt", padded(kLimit));
    RunResult result = run_bounded(dir.path(), {"songs.txt", "/s"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "\nThere are 1 possible permutations of the 1 songs within 'SONGS.TXT'.\n"
              "\nMinimum time: 0:00\nMaximum time: 9:00\n"
              "\n------------------------------\n"
              "Total time of 1:00\tPermutation: 1\t  Combination: 1\nSong sequence: 1 ");
  }
  {
    SCOPED_TRACE("one byte more");
    ScratchDir dir;
    dir.write("songs.txt", padded(kLimit + 1));
    RunResult result = run_bounded(dir.path(), {"songs.txt", "/o=out.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, refusal_of + "songs.txt" + why);
    EXPECT_FALSE(file_exists(dir.file("out.txt")));
  }
  {
    SCOPED_TRACE("/dev/zero");
    ScratchDir dir;
    // This device never reports an end of file, so the program can only refuse it by counting what
    // it has read and stopping once the limit is passed.
    RunResult result = run_bounded(dir.path(), {"/dev/zero", "/o=out.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, refusal_of + "/dev/zero" + why);
    EXPECT_FALSE(file_exists(dir.file("out.txt")));
  }
  {
    SCOPED_TRACE("a pipe of 70 MB without a line end");
    ScratchDir dir;
    // 70,000,000 bytes exceed the limit, and a pipe has no size to look up beforehand. With no
    // line feed, one line alone must not grow without bound. The errors of head and tr are
    // discarded because they may complain when the program stops reading, and standard error is
    // compared whole.
    RunResult result = reelcalc_test::run_shell(
        dir.path(),
        "head -c 70000000 /dev/zero 2>/dev/null | tr '\\000' x 2>/dev/null | reelcalc - /o=out.txt",
        program_dir());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, refusal_of + "-" + why);
    EXPECT_FALSE(file_exists(dir.file("out.txt")));
  }
}

// A report file that is also where standard output goes would mix the
// console into the report; it is refused before the file is opened, by
// whatever name it is given.
TEST(Hardening, RefusesAReportIntoTheConsolesFile) {
  const struct {
    const char* name;
    std::string script;
    std::string option_name;
    std::string before;  // out.txt before the run
  } cases[] = {
      {"same name", "reelcalc songs.txt /o=out.txt > out.txt", "out.txt", ""},
      {"appended", "reelcalc songs.txt /o=out.txt >> out.txt", "out.txt", "kept\n"},
      {"another spelling", "reelcalc songs.txt /o=./out.txt > out.txt", "./out.txt", ""},
      {"a hard link", "ln out.txt link.txt && reelcalc songs.txt /o=link.txt >> out.txt",
       "link.txt", "kept\n"},
      {"among other options", "reelcalc songs.txt --count /o=other.txt /O=OUT.TXT >> OUT.TXT",
       "OUT.TXT", "kept\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write("songs.txt", kThreeSongs);
    // One row redirects into a name in capitals, a different file where case matters, so the file
    // prepared and checked has to follow that row.
    std::string target = c.option_name == "OUT.TXT" ? "OUT.TXT" : "out.txt";
    // The file must exist before the script runs: ln needs something to link to, and >> needs
    // earlier text whose survival can be checked.
    dir.write(target, c.before);
    RunResult result = reelcalc_test::run_shell(dir.path(), c.script, program_dir());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "reelcalc: refusing to write the report into the file that takes the console: " +
                  c.option_name + "\n");
    // The shell emptied it for ">" and left it for ">>"; the run added nothing.
    EXPECT_EQ(dir.read(target), c.before);
    EXPECT_FALSE(file_exists(dir.file("other.txt")));
    EXPECT_EQ(dir.read("songs.txt"), kThreeSongs);
  }
  {
    SCOPED_TRACE("/dev/null for both");
    ScratchDir dir;
    dir.write("songs.txt", kThreeSongs);
    // Sharing /dev/null mixes nothing into a kept file, so it is allowed. The word done is printed
    // only if the program itself ended with status 0.
    RunResult result = reelcalc_test::run_shell(
        dir.path(), "reelcalc songs.txt /o=/dev/null > /dev/null && echo done", program_dir());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "done\n");
    EXPECT_EQ(result.err, "");
  }
  {
    SCOPED_TRACE("a different file");
    ScratchDir dir;
    dir.write("songs.txt", kThreeSongs);
    // The counterpart to the refusals: a console sent to some other file must not stop the run,
    // and each file receives only its own text.
    RunResult result = reelcalc_test::run_shell(
        dir.path(), "reelcalc songs.txt /o=out.txt > console.txt", program_dir());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(dir.read("console.txt"),
              kThreeSummary + kStarNotice + kToFile + "\nWriting combination: 1 2");
    EXPECT_EQ(dir.read("out.txt"), kStarList + kInputName + kThreeLimits + kThreeLongBlocks);
  }
}

}  // namespace
