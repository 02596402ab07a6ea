// The page's run over its folder in memory against the built program run in
// a folder of the system holding the same files: status, standard output,
// standard error, the report and every file the run leaves, byte for byte;
// and the folder the page makes for a name before the run.
#include "web/web_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace reelcalc {
namespace {

using reelcalc_test::ScratchDir;

const std::string kList = "0\n6:00\n7:00\nMorning\n2:40\nNight Train\n3:15\nBlue Moon\n3:30\n";
const std::string kSources = kList +
                             "\nSong sources written by reelcalc-list:\n"
                             "1\tfile\tmusic/morning.flac\tMorning\n"
                             "2\tfile\tmusic/night.flac\tNight Train\n"
                             "3\tfile\tmusic/moon.flac\tBlue Moon\n";
const std::vector<std::string> kAudio = {"music/morning.flac", "music/night.flac",
                                         "music/moon.flac"};

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += " " + arg;
  return text;
}

// Every name below `root` with what it holds ("/" for a folder), from
// `root`, as MemoryEnv::tree() gives a tree.
std::map<std::string, std::string> system_tree(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = entry.path().string().substr(root.size());
    tree[name] = entry.is_directory() ? "/" : reelcalc_test::read_file(entry.path().string());
  }
  return tree;
}

// The page's tree below its folder, in the same form.
std::map<std::string, std::string> page_tree(const PageFolder& folder) {
  const std::string root = PageFolder::kPageFolder;
  std::map<std::string, std::string> tree;
  for (const auto& [path, bytes] : folder.tree()) {
    if (path.compare(0, root.size() + 1, root + "/") == 0) tree[path.substr(root.size())] = bytes;
  }
  return tree;
}

std::string pieces_text(const PiecesOutput& output) {
  std::string text;
  for (const std::string& piece : output.pieces()) text += piece;
  return text;
}

struct Case {
  std::string name;
  std::string list;
  std::vector<std::string> args;
  std::vector<std::string> audio;  // the songs' files beside the list
  std::string report;              // the file the last /o= names, "" for none
  // Whether the songs' files are in the page's folder too: the page never
  // looks for them, since they stand on the user's disk.
  bool audio_in_page = true;
};

TEST(PageRun, WritesAndRefusesAsTheProgramDoesInAFolderOfTheSystem) {
  const Case cases[] = {
      {"songs.txt", kList, {}, {}, ""},
      {"songs.txt", kList, {"/s", "--best=2"}, {}, ""},
      {"songs.txt", kList, {"/o=r.txt", "--sides"}, {}, "r.txt"},
      {"songs.txt", kList, {"/o=a.txt", "/o=b.txt"}, {}, "b.txt"},
      // refused: over the list, into a folder that is not there, a folder
      {"songs.txt", kList, {"/o=songs.txt"}, {}, "songs.txt"},
      {"songs.txt", kList, {"/o=./songs.txt"}, {}, "./songs.txt"},
      {"songs.txt", kList, {"/o=missing/r.txt"}, {}, "missing/r.txt"},
      {"sub/dir/Songs.txt", kList, {"/o=sub"}, {}, "sub"},
      {"sub/dir/Songs.txt", kList, {"/o=sub/r.txt"}, {}, "sub/r.txt"},
      {"sub/dir/Songs.txt", kList, {"/o=sub/dir/Songs.txt"}, {}, "sub/dir/Songs.txt"},
      {"sub/../songs.txt", kList, {"/o=r.txt"}, {}, "r.txt"},
      {"-", kList, {"/o=r.txt"}, {}, "r.txt"},
      // the playlists, written whole, beside the report; and their refusals
      {"songs.txt", kSources, {"--best=2", "--playlists=pl", "/o=r.txt"}, kAudio, "r.txt"},
      {"songs.txt", kSources, {"--sides", "--best=1", "--playlists=sub/side"}, kAudio, ""},
      {"songs.txt", kSources, {"--best=2", "/o=pl-2.m3u8", "--playlists=pl"}, kAudio, "pl-2.m3u8"},
      {"pl-1.m3u8", kSources, {"--best=1", "--playlists=pl"}, kAudio, ""},
      {"songs.txt", kList, {"--best=1", "--playlists=pl"}, {}, ""},
      {"songs.txt", kSources, {"--best=2", "--playlists=pl"}, kAudio, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + joined(c.args));
    ScratchDir dir;
    PageFolder folder(c.name, c.list);
    std::vector<std::string> files = c.audio;
    if (c.name != "-") files.push_back(c.name);
    for (const std::string& file : files) {
      const std::string path = dir.file(file);
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      const bool audio = file != c.name;
      reelcalc_test::write_file(path, audio ? "audio" : c.list);
      if (audio && c.audio_in_page) {
        if (!folder.has("music")) folder.add_folder("music");
        folder.add_file(file, "audio");
      }
    }
    std::vector<std::string> args{c.name};
    args.insert(args.end(), c.args.begin(), c.args.end());
    reelcalc_test::RunOptions options;
    if (c.name == "-") options.stdin_bytes = c.list;
    const reelcalc_test::RunResult program = reelcalc_test::run_program(dir.path(), args, options);

    WebRunResult page;
    run_in(folder, c.name, c.args, page);
    EXPECT_EQ(page.status, program.status);
    EXPECT_EQ(pieces_text(page.standard_output), program.out);
    EXPECT_EQ(page.standard_error, program.err);

    std::map<std::string, std::string> expected = system_tree(dir.path());
    std::map<std::string, std::string> got = page_tree(folder);
    if (!c.audio_in_page) {
      for (const std::string& file : c.audio) expected.erase("/" + file);
      expected.erase("/music");
    }
    if (!c.report.empty()) {
      const std::string path = dir.file(c.report);
      const std::string report =
          std::filesystem::is_regular_file(path) ? reelcalc_test::read_file(path) : "";
      EXPECT_EQ(pieces_text(page.report), report);
      // The report's bytes go to the page alone; the file is made as the
      // program makes it.
      const std::string key =
          "/" + std::filesystem::path(c.report).lexically_normal().generic_string();
      if (got.count(key) && got[key].empty() && expected.count(key)) expected[key] = "";
    } else {
      EXPECT_TRUE(page.report.pieces().empty());
    }
    EXPECT_EQ(got, expected);
  }
}

TEST(PageRun, TheFolderHoldsTheListAtItsNameAndNothingElse) {
  const std::string root = PageFolder::kPageFolder;
  const struct {
    const char* name;
    std::map<std::string, std::string> files;  // below the page's folder
    const char* standard_input;
  } cases[] = {
      {"songs.txt", {{"/songs.txt", kList}}, ""},
      {"sub/dir/Songs.txt", {{"/sub", "/"}, {"/sub/dir", "/"}, {"/sub/dir/Songs.txt", kList}}, ""},
      // A name that cannot be a file leaves its folders and no list.
      {"songs.txt/", {{"/songs.txt", "/"}}, ""},
      {"-", {}, kList.c_str()},
      {"", {}, ""},
      {"/elsewhere/songs.txt", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageFolder folder(c.name, kList);
    std::map<std::string, std::string> tree = {
        {"/", "/"}, {"/dev", "/"}, {"/dev/null", ""}, {"/tmp", "/"}, {root, "/"}};
    for (const auto& [name, bytes] : c.files) tree[root + name] = bytes;
    EXPECT_EQ(folder.tree(), tree);
    std::string input(kList.size() + 1, '\0');
    int error = 0;
    const long got = folder.read(folder.standard_input(), &input[0], input.size(), &error);
    EXPECT_EQ(input.substr(0, static_cast<std::size_t>(got)), c.standard_input);
  }
}

TEST(PageRun, EachRunHasAFolderOfItsOwn) {
  // The first run's folder sub/ is gone for the second, as are its files.
  WebRunResult first, again, alone;
  run_in_folder("sub/songs.txt", kList, {"/o=sub/r.txt"}, first);
  EXPECT_EQ(first.status, 0);
  run_in_folder("songs.txt", kList, {"/o=sub/r.txt"}, again);
  PageFolder fresh("songs.txt", kList);
  run_in(fresh, "songs.txt", {"/o=sub/r.txt"}, alone);
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.standard_error, alone.standard_error);
  EXPECT_FALSE(again.standard_error.empty());
}

}  // namespace
}  // namespace reelcalc
