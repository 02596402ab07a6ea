// The manual page, doc/reelcalc-render.1: it renders without a warning, and
// what it shows of the program (version, usage, options) is the program's.
#include <gtest/gtest.h>

#include <string>

#include "render/render_runs.h"
#include "support/manual_page.h"

namespace {

using namespace reelcalc_test;

const std::string kPage = std::string(REELCALC_SOURCE_DIR) + "/doc/reelcalc-render.1";

TEST(RenderManualPage, RendersWithoutWarnings) { expect_renders_without_warnings(kPage); }

TEST(RenderManualPage, UsageVersionAndOptionsAreTheProgramsOwn) {
  ScratchDir dir;
  // The wide line length keeps the usage line and each option's heading from wrapping, since the
  // searches below expect each on one line.
  const std::string text = rendered_page(kPage, "-rLL=200n").out;
  RunResult help = run_render(dir.path(), {"--help"});
  EXPECT_NE(text.find("\n       reelcalc-render [OPTION]... PLAYLIST...\n"), std::string::npos)
      << text;
  // This list is kept by hand: a new option goes unchecked until it is added here.
  for (const char* option :
       {"-o FILE, --output=FILE", "-o FOLDER/", "--rate=HZ", "--bits=BITS", "--lead-in=S",
        "--loudness=LUFS", "--peak=DBFS", "--tone=S", "--tone-hz=HZ", "--tone-level=DBFS",
        "--lead-out=S", "--help", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // The newline and seven spaces tie the match to the start of an indented line, so a mention in
    // running text does not count.
    EXPECT_NE(text.find("\n       " + std::string(option)), std::string::npos) << option;
  }
  RunResult version = run_render(dir.path(), {"--version"});
  const std::string roff = read_file(kPage);
  // "reelcalc-render " is 16 characters, so for "reelcalc-render 1.2" the newline is at 19 and the
  // 3 characters "1.2" are taken.
  const std::string number = version.out.substr(16, version.out.find('\n') - 16);
  EXPECT_NE(roff.find("\n.TH REELCALC-RENDER 1 \"December 2026\" \"reelcalc " + number + "\""),
            std::string::npos)
      << "the program is version " << number;
}

}  // namespace
