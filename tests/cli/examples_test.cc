// The bundled example lists and their reports, as committed in
// examples/expected/, compared byte for byte.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

using reelcalc_test::file_exists;
using reelcalc_test::read_file;
using reelcalc_test::run_program;
using reelcalc_test::ScratchDir;

const std::string kExamples = std::string(REELCALC_SOURCE_DIR) + "/examples/";

struct ExampleRun {
  const char* list;                  // a file in examples/
  std::vector<std::string> options;  // after the list name
  const char* out;                   // examples/expected/: standard output
  const char* report_file = "";      // the report file the run writes, if any
  const char* report = "";           // examples/expected/: its contents
};

// Each run happens in a scratch folder holding a copy of the list, so the
// name shown is the bare file name, as when run inside examples/.
void check(const ExampleRun& run) {
  SCOPED_TRACE(std::string(run.list) + " -> " + run.out);
  ScratchDir dir;
  const std::string list = read_file(kExamples + run.list);
  ASSERT_FALSE(list.empty()) << "missing example " << run.list;
  dir.write(run.list, list);
  std::vector<std::string> args = {run.list};
  args.insert(args.end(), run.options.begin(), run.options.end());
  auto result = run_program(dir.path(), args);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, read_file(kExamples + "expected/" + run.out));
  if (*run.report_file) {
    ASSERT_TRUE(file_exists(dir.file(run.report_file)));
    EXPECT_EQ(dir.read(run.report_file), read_file(kExamples + "expected/" + run.report));
  }
}

const ExampleRun kRuns[] = {
    {"c60-side.txt", {}, "c60-side.out"},
    {"c90-side.txt", {}, "c90-side.out"},
    {"c90-side.txt",
     {"/s", "/o=side-a.txt"},
     "c90-side-short.out",
     "side-a.txt",
     "c90-side-short.report"},
    {"windows-crlf.txt", {}, "windows-crlf.out"},
    {"c46-both-sides.txt", {"--sides", "--best=2"}, "c46-both-sides.out"},
    {"c46-both-sides.txt", {"--sides", "--count"}, "c46-both-sides-count.out"},
};

TEST(Examples, ReportsMatchTheCommittedOnes) {
  for (const ExampleRun& run : kRuns) check(run);
}

// Forty songs have 2^40 - 1 subsets: the plain walk over all of them takes
// hours, so this report is only practical with the fast search.
TEST(Examples, FortySongs) { check({"forty-songs.txt", {}, "forty-songs.out"}); }

// A new list in examples/ must come with its expected report.
TEST(Examples, EveryListHasAnExpectedReport) {
  std::set<std::string> checked = {"forty-songs.txt"};
  for (const ExampleRun& run : kRuns) checked.insert(run.list);
  DIR* folder = ::opendir(kExamples.c_str());
  ASSERT_NE(folder, nullptr);
  std::vector<std::string> lists;
  while (dirent* entry = ::readdir(folder)) {
    std::string name = entry->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) lists.push_back(name);
  }
  ::closedir(folder);
  EXPECT_FALSE(lists.empty());
  for (const std::string& name : lists) EXPECT_EQ(checked.count(name), 1u) << name;
}

// The Windows list must stay as Notepad wrote it (a checkout that converts
// line ends would hide what the example is for), and it reads exactly like
// the same list with plain line feeds.
TEST(Examples, WindowsListReadsLikeItsUnixTwin) {
  const std::string windows = read_file(kExamples + "windows-crlf.txt");
  ASSERT_EQ(windows.rfind("\xEF\xBB\xBF", 0), 0u) << "the byte-order mark is gone";
  const auto lines = std::count(windows.begin(), windows.end(), '\n');
  EXPECT_GT(lines, 3);
  size_t crlf = 0;
  for (size_t at = 0; (at = windows.find("\r\n", at)) != std::string::npos; ++at) ++crlf;
  EXPECT_EQ(static_cast<long>(crlf), lines) << "every line must end in CR LF";

  std::string unix_list = windows.substr(3);
  unix_list.erase(std::remove(unix_list.begin(), unix_list.end(), '\r'), unix_list.end());
  ScratchDir dir;
  dir.write("windows-crlf.txt", unix_list);
  auto result = run_program(dir.path(), {"windows-crlf.txt"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, read_file(kExamples + "expected/windows-crlf.out"));
  EXPECT_EQ(result.out.find('\r'), std::string::npos);
}

}  // namespace
