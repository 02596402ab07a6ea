// The run of reelcalc over an environment in memory: the playlists of
// --playlists written all or none, made to fail at every write, close and
// rename in turn; the checks that refuse before any file is created; and
// the report's file as the DOS program made it.
#include "run/run_sequence.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "port/memory_env.h"
#include "port/posix_env.h"
#include "support/run_program.h"

namespace reelcalc {
namespace {

using Step = MemoryEnv::Step;

// The streams of a run, kept in memory; the report file's Output writes
// through the environment, as the command line's does.
class HeldStreams final : public RunStreams {
 public:
  explicit HeldStreams(Env& env) : env_(env) {}
  Output& console() override { return console_; }
  void error(std::string_view line) override { errors_ += line; }
  Output& report_file(int handle) override {
    report_.emplace(env_, handle);
    return *report_;
  }
  std::string console_text() const { return console_.text(); }
  const std::string& errors() const { return errors_; }

 private:
  // The report file, written through the environment when flushed.
  class EnvFile final : public Output {
   public:
    EnvFile(Env& env, int handle) : env_(env), handle_(handle) {}
    bool flush() override {
      if (error_ == 0 && size_ > 0) error_ = env_.write_all(handle_, text());
      size_ = 0;
      return error_ == 0;
    }

   private:
    Env& env_;
    int handle_;
  };

  Env& env_;
  Output console_;
  std::optional<EnvFile> report_;
  std::string errors_;
};

const std::string kList =
    "0\n6:00\n7:00\nMorning\n2:40\nNight Train\n3:15\nBlue Moon\n3:30\nDawn\n3:20\n"
    "\nSong sources written by reelcalc-list:\n"
    "1\tfile\tmusic/morning.flac\tMorning\n"
    "2\tfile\tmusic/night.flac\tNight Train\n"
    "3\tfile\tmusic/moon.flac\tBlue Moon\n"
    "4\tfile\tmusic/dawn.flac\tDawn\n";

// The songs, their list, and a folder of playlists, two of them old.
MemoryEnv tape_folder() {
  MemoryEnv env;
  env.add_folder("/t");
  env.add_folder("/t/music");
  for (const char* name : {"morning", "night", "moon", "dawn"}) {
    env.add_file(std::string("/t/music/") + name + ".flac", "audio");
  }
  env.add_file("/t/songs.txt", kList);
  env.add_folder("/t/out");
  env.add_file("/t/out/tape-1-A.m3u8", "old A\n");
  env.add_file("/t/out/tape-2-B.m3u8", "old B\n");
  env.set_current_folder("/t");
  return env;
}

struct Result {
  int status;
  std::string errors;
  std::string console;
};

Result run(MemoryEnv& env, const std::vector<std::string>& args) {
  HeldStreams streams(env);
  RunFacts facts;
  facts.version = "test";
  const int status = run_sequence(args, facts, env, streams);
  return {status, streams.errors(), streams.console_text()};
}

const std::vector<std::string> kSides = {"songs.txt", "/s", "--sides", "--best=2",
                                         "--playlists=out/tape"};

// A set of playlists fails at each write, close and rename in turn, with
// each error a disk gives: the old playlists stay as they were, no new one
// and no temporary file is left, the run fails and says which.
TEST(RunOverMemory, PlaylistsAllOrNone) {
  MemoryEnv clean = tape_folder();
  const auto before = clean.tree();
  const Result ok = run(clean, kSides);
  ASSERT_EQ(ok.status, 0) << ok.errors;
  for (const char* name : {"tape-1-A", "tape-1-B", "tape-2-A", "tape-2-B"}) {
    EXPECT_EQ(clean.bytes(std::string("/t/out/") + name + ".m3u8").substr(0, 8), "#EXTM3U\n");
  }
  EXPECT_EQ(clean.tree().size(), before.size() + 2);  // two new playlists, nothing else
  int tried = 0;
  for (Step step : {Step::kWrite, Step::kClose, Step::kRename}) {
    for (int nth = 1; nth <= clean.count(step); ++nth) {
      for (int error : {ENOSPC, EFBIG, EACCES}) {
        SCOPED_TRACE("step " + std::to_string(static_cast<int>(step)) + " #" + std::to_string(nth) +
                     " errno " + std::to_string(error));
        MemoryEnv env = tape_folder();
        env.fail_at(step, nth, error);
        const Result result = run(env, kSides);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.errors.find("reelcalc: cannot write the playlist out/tape-"),
                  std::string::npos)
            << result.errors;
        EXPECT_NE(result.errors.find(std::strerror(error)), std::string::npos);
        EXPECT_EQ(env.tree(), before);
        EXPECT_EQ(env.open_handles(), 0);
        ++tried;
      }
    }
  }
  EXPECT_GE(tried, 3 * 12);  // four playlists: each written, closed and renamed
}

// What the checks refuse, before any file is created: the tree as it was.
TEST(RunOverMemory, RefusedBeforeAnyFileIsCreated) {
  struct Case {
    const char* what;
    std::function<void(MemoryEnv&)> change;
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"side B's old playlist read-only, as another user's",
       [](MemoryEnv& env) { env.set_permissions("/t/out/tape-2-B.m3u8", true, false); }, kSides,
       "reelcalc: cannot create the playlist out/tape-2-B.m3u8: Permission denied\n"},
      {"the folder read-only", [](MemoryEnv& env) { env.set_permissions("/t/out", true, false); },
       kSides, "reelcalc: cannot create the playlist out/tape-1-A.m3u8: Permission denied\n"},
      {"a playlist's name a link",
       [](MemoryEnv& env) { env.add_link("/t/out/tape-1-B.m3u8", "../songs.txt"); }, kSides,
       "reelcalc: refusing to write the playlist out/tape-1-B.m3u8 over the song list\n"},
      {"a playlist's name a pipe", [](MemoryEnv& env) { env.add_pipe("/t/out/tape-2-A.m3u8"); },
       kSides, "reelcalc: cannot create the playlist out/tape-2-A.m3u8: not a regular file\n"},
      {"the report over a song the playlists name",
       [](MemoryEnv&) {},
       {"songs.txt", "--best=1", "/o=music/moon.flac", "--playlists=out/tape"},
       "reelcalc: refusing to overwrite the input file: music/moon.flac\n"},
      {"a song's file missing", [](MemoryEnv& env) { env.remove("/t/music/moon.flac"); }, kSides,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryEnv env = tape_folder();
    c.change(env);
    const auto before = env.tree();
    const Result result = run(env, c.args);
    EXPECT_EQ(result.status, 1);
    if (!c.message.empty()) {
      EXPECT_EQ(result.errors, c.message);
    }
    EXPECT_EQ(env.tree(), before);
    EXPECT_FALSE(env.waited_on_pipe());
  }
}

// The report file keeps the DOS program's way: created or emptied where
// it is named, and a failed write of it said with status 1.
TEST(RunOverMemory, ReportFileAsTheDosProgramMadeIt) {
  MemoryEnv env = tape_folder();
  env.add_file("/t/report.txt", "an old report\n");
  env.fail_at(Step::kClose, 1, ENOSPC);
  const Result result = run(env, {"songs.txt", "/o=report.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors,
            "reelcalc: cannot write the report file report.txt: No space left on device\n");
  MemoryEnv full = tape_folder();
  full.add_file("/t/report.txt", "an old report\n");
  full.fail_at(Step::kWrite, 1, EFBIG);
  const Result cut = run(full, {"songs.txt", "/o=report.txt"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.errors, "reelcalc: cannot write the report file report.txt: File too large\n");
  EXPECT_NE(full.bytes("/t/report.txt"), "an old report\n");  // emptied, as the DOS program did
  // The list is never the report's file.
  MemoryEnv over = tape_folder();
  const auto before = over.tree();
  const Result refused = run(over, {"songs.txt", "/o=./songs.txt"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(over.tree(), before);
}

// A name too long for any path is cut in the message, its ends kept.
TEST(RunOverMemory, LongNamesCutInMessages) {
  MemoryEnv env = tape_folder();
  const std::string name = std::string(5000, 'r') + "/report.txt";
  const Result result = run(env, {"songs.txt", "/o=" + name});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "reelcalc: cannot create the report file " + std::string(200, 'r') +
                               "..." + name.substr(name.size() - 100) + ": File name too long\n");
}

// The same runs on the system's disk (the built program in a scratch
// folder) and over the same tree in memory: the same status, console,
// messages and files afterwards, byte for byte.
TEST(RunOverMemory, AsOnTheDisk) {
  struct Entry {
    enum { kFolder, kFile, kLink, kPipe } kind;
    std::string name, bytes;  // a link's target as bytes
  };
  const std::vector<Entry> tree = {
      {Entry::kFolder, "music", ""},
      {Entry::kFile, "music/morning.flac", "audio"},
      {Entry::kFile, "music/night.flac", "audio"},
      {Entry::kFile, "music/moon.flac", "audio"},
      {Entry::kFile, "music/dawn.flac", "audio"},
      {Entry::kFile, "songs.txt", kList},
      {Entry::kFolder, "out", ""},
      {Entry::kFile, "out/tape-2-B.m3u8", "old B\n"},
      {Entry::kFile, "out/two-2-B.m3u8", "old B\n"},
      {Entry::kLink, "list-link", "songs.txt"},
      {Entry::kLink, "out/tape-1-A.m3u8", "../music/dawn.flac"},
      {Entry::kPipe, "out/pipe-1.m3u8", ""},
      {Entry::kFile, "old-report.txt", "an old report\n"},
  };
  const std::vector<std::vector<std::string>> runs = {
      {"songs.txt"},
      {"songs.txt", "/o=report.txt"},
      {"songs.txt", "/o=old-report.txt", "/s", "--best=2"},
      {"songs.txt", "/o=list-link"},
      {"list-link", "/o=songs.txt"},
      {"none.txt"},
      {"music"},
      {"songs.txt", "/o=none/report.txt"},
      {"songs.txt", "/s", "--sides", "--best=2", "--playlists=out/tape"},
      {"songs.txt", "--best=2", "--playlists=out/fresh"},
      {"songs.txt", "/s", "--sides", "--best=2", "--playlists=out/two"},
      {"songs.txt", "--best=1", "--playlists=out/pipe"},
      {"songs.txt", "--best=1", "--playlists=none/x"},
      {"songs.txt", "--best=1", "/o=music/moon.flac", "--playlists=out/y"},
      {"list-link", "--sides", "--best=99", "/o=r.txt", "--playlists=out/z"},
  };
  for (const std::vector<std::string>& args : runs) {
    std::string shown;
    for (const std::string& arg : args) shown += arg + " ";
    SCOPED_TRACE(shown);
    reelcalc_test::ScratchDir dir;
    const std::string root = dir.path();
    MemoryEnv env;
    std::string folder;
    for (std::size_t at = 1; at <= root.size(); ++at) {
      if (at == root.size() || root[at] == '/') env.add_folder(root.substr(0, at));
    }
    for (const Entry& entry : tree) {
      const std::string path = root + "/" + entry.name;
      switch (entry.kind) {
        case Entry::kFolder:
          env.add_folder(path);
          ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
          break;
        case Entry::kFile:
          env.add_file(path, entry.bytes);
          dir.write(entry.name, entry.bytes);
          break;
        case Entry::kLink:
          env.add_link(path, entry.bytes);
          ASSERT_EQ(::symlink(entry.bytes.c_str(), path.c_str()), 0);
          break;
        case Entry::kPipe:
          env.add_pipe(path);
          ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
          break;
      }
    }
    env.set_current_folder(root);
    const Result memory = run(env, args);
    const reelcalc_test::RunResult disk = reelcalc_test::run_bounded(root, args);
    EXPECT_EQ(memory.status, disk.status);
    EXPECT_EQ(memory.console, disk.out);
    EXPECT_EQ(memory.errors, disk.err);
    std::map<std::string, std::string> in_memory;
    for (const auto& [path, bytes] : env.tree()) {
      if (path.size() > root.size() && path.compare(0, root.size() + 1, root + "/") == 0)
        in_memory[path] = bytes;
    }
    PosixEnv posix;
    std::map<std::string, std::string> on_disk;
    std::vector<std::string> folders = {root};
    while (!folders.empty()) {
      const std::string at = folders.back();
      folders.pop_back();
      std::vector<std::string> names;
      posix.read_folder(at, &names);
      for (const std::string& name : names) {
        const std::string path = at + "/" + name;
        const FileInfo info = posix.info(path, false);
        if (info.kind == FileInfo::Kind::kFolder) {
          on_disk[path] = "/";
          folders.push_back(path);
        } else if (info.kind == FileInfo::Kind::kLink) {
          char target[4096];
          const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
          on_disk[path] = "-> " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
        } else if (info.kind == FileInfo::Kind::kRegular) {
          on_disk[path] = reelcalc_test::read_file(path);
        } else {
          on_disk[path] = "";
        }
      }
    }
    EXPECT_EQ(in_memory, on_disk);
  }
}

}  // namespace
}  // namespace reelcalc
