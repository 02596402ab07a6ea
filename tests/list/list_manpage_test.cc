// The manual page, doc/reelcalc-list.1: it renders without a warning, and
// what it shows of the program (version, usage, options, the sample list)
// is what the program does.
#include <gtest/gtest.h>

#include <string>

#include "support/list_program.h"
#include "support/manual_page.h"

namespace {

using reelcalc_test::kAudio;
using reelcalc_test::read_file;
using reelcalc_test::run_list;
using reelcalc_test::ScratchDir;

const std::string kPage = std::string(REELCALC_SOURCE_DIR) + "/doc/reelcalc-list.1";

// The page as plain text, without its hyphenation and justification.
std::string rendered() { return reelcalc_test::rendered_page(kPage, "-rLL=200n").out; }

TEST(ListManualPage, RendersWithoutWarnings) {
  reelcalc_test::expect_renders_without_warnings(kPage);
}

TEST(ListManualPage, UsageVersionAndOptionsAreTheProgramsOwn) {
  ScratchDir dir;
  const std::string text = rendered();
  auto help = run_list(dir.path(), {"--help"});
  std::string usage = help.out.substr(7, help.out.find('\n') - 7);  // after "Usage: "
  EXPECT_NE(text.find("\n       " + usage + "\n"), std::string::npos) << usage << "\n" << text;
  for (const char* option :
       {"--stop=N", "--tape=NAME", "--min=TIME", "--max=TIME", "--require=TEXT",
        "-o FILE, --output=FILE", "--help", "--version", "--sources", "--no-sources"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_NE(text.find("\n       " + std::string(option)), std::string::npos) << option;
  }

  auto version = run_list(dir.path(), {"--version"});
  const std::string roff = read_file(kPage);
  size_t th = roff.find("\n.TH REELCALC-LIST 1 ");
  ASSERT_NE(th, std::string::npos);
  std::string line = roff.substr(th + 1, roff.find('\n', th + 1) - th - 1);
  std::string number = version.out.substr(14, version.out.find('\n') - 14);
  EXPECT_NE(line.find("\"reelcalc " + number + "\""), std::string::npos)
      << line << "\nthe program is version " << number;
}

// The sample under EXAMPLES is what the command shown there writes for the
// fixture folder of that name.
TEST(ListManualPage, SampleListIsTheProgramsOwn) {
  const std::string roff = read_file(kPage);
  const std::string command =
      ".B \"reelcalc\\-list \\-\\-tape=C60 \\-\\-require=\\(dqmara vell\\(dq mix\"\n";
  size_t at = roff.find("\n.SH EXAMPLES\n");
  ASSERT_NE(at, std::string::npos);
  ASSERT_NE(roff.find(command, at), std::string::npos) << "the page no longer shows the command";
  std::string sample = reelcalc_test::sample_after(roff, "EXAMPLES");
  ASSERT_FALSE(sample.empty());
  ScratchDir dir;
  ASSERT_EQ(::symlink((kAudio + "/mix").c_str(), dir.file("mix").c_str()), 0);
  auto result = run_list(dir.path(), {"--tape=C60", "--require=mara vell", "mix"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(sample, result.out);
}

// The sample of SONG SOURCES is the end of the list that the command shown
// there writes, in a folder with the fixtures' CUE sheet.
TEST(ListManualPage, SampleSourcesAreTheProgramsOwn) {
  const std::string roff = read_file(kPage);
  const std::string command = ".B \"reelcalc\\-list \\-o list.txt cue/side.cue\"\n";
  size_t at = roff.find("\n.SH \"SONG SOURCES\"\n");
  ASSERT_NE(at, std::string::npos);
  ASSERT_NE(roff.find(command, at), std::string::npos) << "the page no longer shows the command";
  std::string sample = reelcalc_test::last_sample_in(roff, "\"SONG SOURCES\"");
  ASSERT_FALSE(sample.empty());
  ScratchDir dir;
  ASSERT_EQ(::symlink((kAudio + "/cue").c_str(), dir.file("cue").c_str()), 0);
  auto result = run_list(dir.path(), {"-o", "list.txt", "cue/side.cue"});
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string list = dir.read("list.txt");
  ASSERT_GE(list.size(), sample.size());
  EXPECT_EQ(list.substr(list.size() - sample.size()), sample);
}

}  // namespace
