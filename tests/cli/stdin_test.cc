// The song list read from standard input: "-" as the first argument.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/three_songs.h"

namespace {

using reelcalc_test::file_exists;
using reelcalc_test::kStarList;
using reelcalc_test::kThreeLimits;
using reelcalc_test::kThreeShortBlocks;
using reelcalc_test::kThreeSongs;
using reelcalc_test::run_program;
using reelcalc_test::run_shell;
using reelcalc_test::RunOptions;
using reelcalc_test::ScratchDir;

std::string summary(const std::string& name) {
  return "\nThere are 7 possible permutations of the 3 songs within '" + name + "'.\n" +
         "The inputfile '" + name + "' has at least one song marked with a '*'.\n";
}

std::string report_head(const std::string& name) {
  return kStarList + "\nInput filename: " + name + "\n" + kThreeLimits;
}

std::string sh_quote(const std::string& text) { return "'" + text + "'"; }

// A regular file, a pipe and the DOS line ends all read the same; the list
// is named "-" wherever its name is shown.
TEST(StandardInput, DashReadsTheList) {
  ScratchDir dir;
  dir.write("songs.txt", kThreeSongs);
  std::string dos;
  for (char c : kThreeSongs) dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
  dir.write("dos.txt", dos);
  const std::string console_for_file =
      summary("-") +
      "\nWriting valid combinations to the file: OUT.TXT\n\nWriting combination: 1 2";
  const std::string bin = std::string(REELCALC_BINARY);

  const std::vector<std::string> scripts = {
      sh_quote(bin) + " - /s /o=out.txt < songs.txt",           // a regular file
      "cat songs.txt | " + sh_quote(bin) + " - /s /o=out.txt",  // a pipe
      sh_quote(bin) + " - /S /o=out.txt < dos.txt",             // CR LF line ends
  };
  for (const std::string& script : scripts) {
    SCOPED_TRACE(script);
    ::remove(dir.file("out.txt").c_str());
    auto result = run_shell(dir.path(), script);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, console_for_file);
    EXPECT_EQ(dir.read("out.txt"), report_head("-") + kThreeShortBlocks);
  }

  // The report on the console: the head has no input name then.
  RunOptions options;
  options.stdin_bytes = kThreeSongs;
  auto console = run_program(dir.path(), {"-", "/s"}, options);
  EXPECT_EQ(console.status, 0);
  EXPECT_EQ(console.out, summary("-") + kStarList + kThreeLimits + kThreeShortBlocks);
}

// Only "-" alone means standard input: a file named "-" is still reachable
// as ./-, and "--" or "-x" are file names like any other.
TEST(StandardInput, OnlyADashAloneMeansStandardInput) {
  ScratchDir dir;
  dir.write("-", kThreeSongs);
  RunOptions options;
  options.stdin_bytes = "0\n1:00\n2:00\n";  // no songs: tells the two apart
  auto dot = run_program(dir.path(), {"./-", "/s"}, options);
  EXPECT_EQ(dot.status, 0);
  EXPECT_EQ(dot.out.rfind(summary("./-"), 0), 0u) << dot.out;

  auto dash = run_program(dir.path(), {"-", "/s"}, options);
  EXPECT_EQ(dash.status, 0);
  EXPECT_EQ(dash.out,
            "\nThere are 0 possible permutations of the 0 songs within '-'.\n"
            "\nMinimum time: 1:00\nMaximum time: 2:00\n");

  auto other = run_program(dir.path(), {"-x"}, options);
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.out, "Could not find the input file: -x\n");
}

TEST(StandardInput, ClosedOrAFolder) {
  ScratchDir dir;
  ::mkdir(dir.file("folder").c_str(), 0755);
  const std::string bin = sh_quote(REELCALC_BINARY);
  // Closed, a folder, or open for writing only.
  for (const std::string& script : {bin + " - /o=out.txt <&-", bin + " - /o=out.txt < folder",
                                    bin + " - /o=out.txt 0>write-only.txt"}) {
    SCOPED_TRACE(script);
    auto result = run_shell(dir.path(), script);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Could not find the input file: -\n");
    EXPECT_FALSE(file_exists(dir.file("out.txt"))) << "nothing is created on this path";
  }
}

// A report file that is the very file on standard input would empty the
// list before it is read; a terminal or /dev/null is nothing to protect.
TEST(StandardInput, RefusesToOverwriteTheInput) {
  ScratchDir dir;
  dir.write("songs.txt", kThreeSongs);
  ASSERT_EQ(::symlink("songs.txt", dir.file("link.txt").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
  const std::string bin = sh_quote(REELCALC_BINARY);
  struct Case {
    std::string script;
    std::string name;  // as refused
  };
  const Case cases[] = {
      {bin + " - /o=new.txt /o=songs.txt < songs.txt", "songs.txt"},
      {bin + " - /o=link.txt < songs.txt", "link.txt"},
      // A named pipe read and written by the same run would never end
      // (timeout keeps a regression from hanging the suite).
      {"(printf '0\\n1:00\\n2:00\\n' > fifo &) ; timeout 10 " + bin + " - /o=fifo < fifo", "fifo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    auto result = run_shell(dir.path(), c.script);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "reelcalc: refusing to overwrite the input file: " + c.name + "\n");
    EXPECT_EQ(dir.read("songs.txt"), kThreeSongs);
    EXPECT_FALSE(file_exists(dir.file("new.txt")));
  }

  auto null = run_shell(dir.path(), bin + " - /o=/dev/null < /dev/null");
  EXPECT_EQ(null.status, 0);
  EXPECT_EQ(null.err, "");
  EXPECT_EQ(null.out,
            "\nThere are 0 possible permutations of the 0 songs within '-'.\n"
            "\nWriting valid combinations to the file: /DEV/NULL\n\nWriting combination:");
}

}  // namespace
