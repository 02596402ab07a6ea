// The README's section on reelcalc-render, run as a script: its ```shell
// blocks run in order by `sh -e` in one scratch folder that holds a copy
// of tests/fixtures/render, with the build folder, which holds reelcalc,
// reelcalc-list and reelcalc-render, first on PATH; a ```text block right
// after one is what it prints on standard output.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "render/render_runs.h"

namespace {

using namespace reelcalc_test;

const std::string kSection = "## Record each side in one go: reelcalc-render";

struct Block {
  std::string kind;
  std::string text;
};

std::vector<Block> section_blocks() {
  std::istringstream in(read_file(std::string(REELCALC_SOURCE_DIR) + "/README.md"));
  std::vector<Block> blocks;
  bool inside = false, open = false;
  for (std::string line; std::getline(in, line);) {
    if (open) {
      if (line.rfind("```", 0) == 0) {
        open = false;
      } else {
        blocks.back().text += line + "\n";
      }
    } else if (line.rfind("## ", 0) == 0) {
      inside = line == kSection;
    } else if (inside && line.rfind("```", 0) == 0) {
      blocks.push_back(Block{line.substr(3), ""});
      open = true;
    }
  }
  return blocks;
}

std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

TEST(RenderReadme, EveryCommandRunsAndPrintsWhatTheReadmeShows) {
  const std::vector<Block> blocks = section_blocks();
  ScratchDir dir;
  RunResult setup = run_shell(
      dir.path(), "mkdir -p tests/fixtures && cp -R '" + kRenderFixtures + "' tests/fixtures/");
  ASSERT_EQ(setup.status, 0) << setup.err;
  // The README puts the build folder on PATH: it holds all three programs.
  const std::string path = folder_of(REELCALC_BINARY);
  EXPECT_EQ(folder_of(REELCALC_LIST_BINARY), path);
  EXPECT_EQ(folder_of(REELCALC_RENDER_BINARY), path);
  int run = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].kind != "shell") continue;
    SCOPED_TRACE(blocks[i].text);
    RunResult result = run_shell(dir.path(), "set -e\n" + blocks[i].text, path);
    ++run;
    EXPECT_EQ(result.status, 0) << result.err;
    if (i + 1 < blocks.size() && blocks[i + 1].kind == "text") {
      EXPECT_EQ(result.out, blocks[i + 1].text);
    }
  }
  EXPECT_EQ(run, 3) << "the README's section on reelcalc-render was not found";
}

}  // namespace
