// README.md is run as a script, so that its commands cannot rot.
//
//   - Every ```sh block is run, in the order of the README, by `sh -e` in
//     one scratch folder that holds copies of examples/, doc/ and
//     tests/fixtures/audio/ and the built programs as build/reelcalc and
//     build/reelcalc-list; build/ comes first on PATH, so `reelcalc` and
//     `reelcalc-list` are the built programs too. Files a block makes stay for the
//     blocks after it. Where the build left reelcalc-list out (its
//     libraries were missing), the blocks that call it or stand in its
//     section are not run.
//   - A ```text block right after a ```sh block (only blank lines between)
//     is what that block prints on standard output. Lines are compared
//     without their trailing blanks, and trailing empty lines are ignored.
//   - Steps that run cmake, ctest or cpack build, test or package the
//     suite itself and are not run here. A line holding such steps must be
//     part of a line of .ci/run or .ci/package, which CI runs; the steps
//     after the last of them on the line (`&& ./build/reelcalc ...`) are
//     run here. Lines that start with sudo change the machine and are
//     neither run nor checked.
//   - Lines that run a benchmark (a program in build/bench/ or a script in
//     bench/) take minutes and measure speed, which is no test's business.
//     They are not run: each must be one that bench/README.md gives, and
//     the program must be a target of bench/CMakeLists.txt or the script a
//     file in bench/.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

using reelcalc_test::file_exists;
using reelcalc_test::read_file;
using reelcalc_test::run_shell;
using reelcalc_test::ScratchDir;

const std::string kSource = REELCALC_SOURCE_DIR;
#ifdef REELCALC_LIST_BINARY
const std::string kListBinary = REELCALC_LIST_BINARY;
#else
const std::string kListBinary;  // not built
#endif

struct Block {
  std::string kind;  // the info string after the opening fence
  int line = 0;      // of the opening fence, counted from 1
  std::vector<std::string> lines;
  std::string section;         // the "## " heading it stands under
  bool follows_block = false;  // only blank lines since the previous block
};

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<Block> fenced_blocks(const std::string& markdown) {
  std::vector<Block> blocks;
  std::string section;
  bool only_blanks = false;
  Block* open = nullptr;
  int number = 0;
  for (const std::string& line : split_lines(markdown)) {
    ++number;
    if (open) {
      if (line.rfind("```", 0) == 0) {
        open = nullptr;
        only_blanks = true;
      } else {
        open->lines.push_back(line);
      }
      continue;
    }
    if (line.rfind("```", 0) == 0) {
      Block block;
      block.kind = line.substr(3);
      block.line = number;
      block.section = section;
      block.follows_block = only_blanks;
      blocks.push_back(block);
      open = &blocks.back();
      continue;
    }
    if (line.rfind("## ", 0) == 0) section = line.substr(3);
    if (line.find_first_not_of(" \t") != std::string::npos) only_blanks = false;
  }
  return blocks;
}

// The text with trailing blanks cut from every line and no trailing empty
// lines.
std::string normalized(const std::string& text) {
  std::vector<std::string> lines = split_lines(text);
  for (std::string& line : lines) line.erase(line.find_last_not_of(" \t") + 1);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

std::string first_word(const std::string& step) {
  size_t begin = step.find_first_not_of(" \t(");
  if (begin == std::string::npos) return "";
  return step.substr(begin, step.find_first_of(" \t)", begin) - begin);
}

bool is_build_step(const std::string& step) {
  std::string word = first_word(step);
  return word == "cmake" || word == "ctest" || word == "cpack";
}

std::vector<std::string> steps_of(const std::string& line) {
  std::vector<std::string> steps;
  for (size_t begin = 0;;) {
    size_t at = line.find(" && ", begin);
    steps.push_back(line.substr(begin, at == std::string::npos ? std::string::npos : at - begin));
    if (at == std::string::npos) return steps;
    begin = at + 4;
  }
}

// The benchmark a line runs ("build/bench/search_bench", "bench/run_bench.py"),
// or "" for any other line.
std::string benchmark_of(const std::string& line) {
  std::istringstream words(line);
  std::string word;
  words >> word;
  if (word == "python3") words >> word;
  if (word.rfind("./", 0) == 0) word = word.substr(2);
  if (word.rfind("bench/", 0) == 0 || word.rfind("build/bench/", 0) == 0) return word;
  return "";
}

struct Script {
  std::string text;                          // what sh runs
  std::vector<std::string> build_lines;      // lines left to CI
  std::vector<std::string> benchmark_lines;  // lines left to the benchmarks
};

Script script_of(const Block& block) {
  Script script{"set -e\n", {}, {}};
  for (const std::string& line : block.lines) {
    if (first_word(line) == "sudo") {
      script.text += ":\n";
      continue;
    }
    if (!benchmark_of(line).empty()) {
      script.benchmark_lines.push_back(line);
      script.text += ":\n";
      continue;
    }
    std::vector<std::string> steps = steps_of(line);
    size_t last_build = steps.size();
    for (size_t i = 0; i < steps.size(); ++i)
      if (is_build_step(steps[i])) last_build = i;
    if (last_build == steps.size()) {
      script.text += line + "\n";
      continue;
    }
    script.build_lines.push_back(line);
    std::string rest;
    for (size_t i = last_build + 1; i < steps.size(); ++i)
      rest += (rest.empty() ? "" : " && ") + steps[i];
    script.text += (rest.empty() ? ":" : rest) + "\n";
  }
  return script;
}

// True when some line of the CI scripts contains text.
bool ci_runs(const std::string& text) {
  for (const char* script : {"/.ci/run", "/.ci/package"}) {
    for (const std::string& line : split_lines(read_file(kSource + script)))
      if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

std::string shell_quote(const std::string& text) { return "'" + text + "'"; }

// Checks a benchmark line against bench/README.md and bench/CMakeLists.txt.
void check_benchmark_line(const std::string& line) {
  const std::string guide = read_file(kSource + "/bench/README.md");
  bool given = false;
  for (const std::string& bench_line : split_lines(guide))
    given = given || bench_line.find(line) != std::string::npos;
  EXPECT_TRUE(given) << "bench/README.md does not give: " << line;
  const std::string program = benchmark_of(line);
  if (program.rfind("build/bench/", 0) == 0) {
    const std::string target = program.substr(12);
    EXPECT_NE(read_file(kSource + "/bench/CMakeLists.txt").find("add_executable(" + target + " "),
              std::string::npos)
        << "bench/CMakeLists.txt builds no " << target;
  } else {
    EXPECT_TRUE(file_exists(kSource + "/" + program)) << program;
  }
}

// True when a block runs reelcalc-list: it calls it, or stands in the
// section about it, whose blocks run on what it wrote.
bool needs_list(const Block& block) {
  if (block.section.find("reelcalc-list") != std::string::npos) return true;
  for (const std::string& line : block.lines)
    if (line.find("reelcalc-list") != std::string::npos) return true;
  return false;
}

std::vector<Block> readme_blocks() { return fenced_blocks(read_file(kSource + "/README.md")); }

TEST(Readme, EveryCommandRuns) {
  std::vector<Block> blocks = readme_blocks();
  ScratchDir dir;
  const std::string link_list =
      kListBinary.empty() ? "" : "ln -s " + shell_quote(kListBinary) + " build/reelcalc-list && ";
  auto setup = run_shell(dir.path(),
                         "cp -R " + shell_quote(kSource + "/examples") + " " +
                             shell_quote(kSource + "/doc") + " . && mkdir build && ln -s " +
                             shell_quote(REELCALC_BINARY) + " build/reelcalc && " + link_list +
                             "mkdir -p tests/fixtures && cp -R " +
                             shell_quote(kSource + "/tests/fixtures/audio") + " tests/fixtures/");
  ASSERT_EQ(setup.status, 0) << setup.err;
  const std::string bin = dir.file("build");

  int run = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Block& block = blocks[i];
    if (block.kind != "sh") continue;
    SCOPED_TRACE("README.md:" + std::to_string(block.line));
    Script script = script_of(block);
    for (const std::string& line : script.build_lines)
      EXPECT_TRUE(ci_runs(line)) << "neither .ci/run nor .ci/package runs: " << line;
    for (const std::string& line : script.benchmark_lines) check_benchmark_line(line);
    if (kListBinary.empty() && needs_list(block)) continue;
    auto result = run_shell(dir.path(), script.text, bin);
    ++run;
    EXPECT_EQ(result.status, 0) << script.text << result.err;
    if (i + 1 < blocks.size() && blocks[i + 1].kind == "text" && blocks[i + 1].follows_block) {
      std::string expected;
      for (const std::string& line : blocks[i + 1].lines) expected += line + "\n";
      EXPECT_EQ(normalized(result.out), normalized(expected)) << script.text;
    }
  }
  EXPECT_GE(run, 5) << "the README's sh blocks were not found";
}

// Exactly two command lines, each installing what is missing first: one
// runs the program on a bundled example, the other is the test command that
// .ci/run runs.
TEST(Readme, QuickStartIsTwoCommandLines) {
  std::vector<std::string> commands;
  for (const Block& block : readme_blocks()) {
    if (block.section != "Quick start" || block.kind != "sh") continue;
    for (const std::string& line : block.lines)
      if (!line.empty()) commands.push_back(line);
  }
  ASSERT_EQ(commands.size(), 2u);
  const std::string build =
      "scripts/install-deps && cmake -S . -B build && cmake --build build -j && ";
  EXPECT_TRUE(file_exists(kSource + "/scripts/install-deps"));
  const std::string run = "./build/reelcalc examples/";
  ASSERT_EQ(commands[0].rfind(build + run, 0), 0u) << commands[0];
  EXPECT_TRUE(file_exists(kSource + "/examples/" + commands[0].substr(build.size() + run.size())))
      << commands[0];
  EXPECT_EQ(commands[1], build + "ctest --test-dir build --output-on-failure");
  bool in_ci = false;
  for (const std::string& line : split_lines(read_file(kSource + "/.ci/run")))
    in_ci = in_ci || line == commands[1];
  EXPECT_TRUE(in_ci) << ".ci/run must run the README's test command as it stands";
}

// The Layout section leads to every header of src/: it links each folder's
// README.md, and that README names each header of its folder, by its name
// with or without ".h", in backquotes.
TEST(Readme, LayoutLeadsToEveryHeader) {
  const std::string readme = read_file(kSource + "/README.md");
  const size_t begin = readme.find("\n## Layout\n");
  ASSERT_NE(begin, std::string::npos);
  const std::string layout = readme.substr(begin, readme.find("\n## ", begin + 1) - begin);
  int headers = 0;
  for (const auto& layer : std::filesystem::directory_iterator(kSource + "/src")) {
    if (!layer.is_directory()) continue;
    const std::string name = layer.path().filename().string();
    const std::string guide_path = "src/" + name + "/README.md";
    EXPECT_NE(layout.find("(" + guide_path + ")"), std::string::npos)
        << "the Layout section does not link " << guide_path;
    ASSERT_TRUE(file_exists(kSource + "/" + guide_path)) << guide_path;
    const std::string guide = read_file(kSource + "/" + guide_path);
    for (const auto& file : std::filesystem::directory_iterator(layer.path())) {
      if (file.path().extension() != ".h") continue;
      ++headers;
      const std::string stem = file.path().stem().string();
      EXPECT_TRUE(guide.find("`" + stem + "`") != std::string::npos ||
                  guide.find("`" + stem + ".h`") != std::string::npos)
          << guide_path << " does not name " << file.path().string();
    }
  }
  EXPECT_GE(headers, 10) << "src/ was not found";
}

}  // namespace
