// The environment in memory against the system's, on the same tree: what
// each name leads to, which creations and renames succeed and with which
// errno; then the failures it makes on purpose, and files written whole
// through either.
#include "port/memory_env.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "port/posix_env.h"
#include "port/whole_file.h"
#include "support/run_program.h"

namespace reelcalc {
namespace {

using Kind = FileInfo::Kind;
using Step = MemoryEnv::Step;
using reelcalc_test::ScratchDir;

// The same tree, under `root` on the system and in memory.
void build_tree(const std::string& root, MemoryEnv* memory) {
  memory->add_folder(root);
  memory->add_folder(root + "/music");
  memory->add_file(root + "/music/a.flac", "aaaa");
  memory->add_file(root + "/list.txt", "0\n");
  memory->add_link(root + "/link", "music/a.flac");
  memory->add_link(root + "/up", "..");
  memory->add_link(root + "/dangling", "nothing");
  memory->add_link(root + "/loop", "loop");
  memory->add_link(root + "/folder-link", "music");
  memory->add_pipe(root + "/pipe");
  ASSERT_EQ(::mkdir((root + "/music").c_str(), 0755), 0);
  reelcalc_test::write_file(root + "/music/a.flac", "aaaa");
  reelcalc_test::write_file(root + "/list.txt", "0\n");
  ASSERT_EQ(::symlink("music/a.flac", (root + "/link").c_str()), 0);
  ASSERT_EQ(::symlink("..", (root + "/up").c_str()), 0);
  ASSERT_EQ(::symlink("nothing", (root + "/dangling").c_str()), 0);
  ASSERT_EQ(::symlink("loop", (root + "/loop").c_str()), 0);
  ASSERT_EQ(::symlink("music", (root + "/folder-link").c_str()), 0);
  ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0644), 0);
}

// What a name leads to, as a line to compare.
std::string seen(Env& env, const std::string& name, bool follow) {
  const FileInfo info = env.info(name, follow);
  return std::to_string(static_cast<int>(info.kind)) + " errno " + std::to_string(info.error);
}

TEST(MemoryEnv, SeesNamesAsTheSystemDoes) {
  ScratchDir dir;
  MemoryEnv memory;
  PosixEnv posix;
  const std::string root = dir.path();
  memory.add_folder(root.substr(0, root.rfind('/')));
  build_tree(root, &memory);
  const std::string long_name(300, 'n');
  for (const std::string& name : std::vector<std::string>{
           "music", "music/a.flac", "list.txt", "link", "dangling", "loop", "folder-link",
           "folder-link/a.flac", "pipe", "none", "list.txt/x", "music/../list.txt", "up/",
           "music/" + long_name, "./music//a.flac"}) {
    for (bool follow : {true, false}) {
      SCOPED_TRACE(name + (follow ? " followed" : " as it is"));
      EXPECT_EQ(seen(memory, root + "/" + name, follow), seen(posix, root + "/" + name, follow));
    }
  }
  EXPECT_TRUE(memory.info(root + "/link").same_file(memory.info(root + "/music/a.flac")));

  // Opening, creating, renaming and removing: the same success or errno.
  using Try = std::function<int(Env&)>;
  auto opened = [](int handle, int error, Env& env) {
    if (handle == Env::kNoHandle) return error;
    env.close(handle);
    return 0;
  };
  const std::vector<std::pair<std::string, Try>> tries = {
      {"plain open of a plain file",
       [&](Env& env) {
         int error = 0;
         return opened(env.open_plain_to_read(root + "/link", &error), error, env);
       }},
      {"plain open of a pipe",
       [&](Env& env) {
         int error = 0;
         return opened(env.open_plain_to_read(root + "/pipe", &error), error, env);
       }},
      {"plain open of a folder",
       [&](Env& env) {
         int error = 0;
         return opened(env.open_plain_to_read(root + "/music", &error), error, env);
       }},
      {"create over a link",
       [&](Env& env) {
         int error = 0;
         return opened(env.create_new(root + "/dangling", &error), error, env);
       }},
      {"create in a missing folder",
       [&](Env& env) {
         int error = 0;
         return opened(env.create_new(root + "/none/x", &error), error, env);
       }},
      {"create beside a file",
       [&](Env& env) {
         int error = 0;
         return opened(env.create_new(root + "/list.txt/x", &error), error, env);
       }},
      {"empty a folder",
       [&](Env& env) {
         int error = 0;
         return opened(env.create_or_empty(root + "/music", &error), error, env);
       }},
      {"rename a missing file", [&](Env& env) { return env.rename(root + "/none", root + "/x"); }},
      {"rename onto a folder",
       [&](Env& env) { return env.rename(root + "/list.txt", root + "/music"); }},
      {"remove a folder", [&](Env& env) { return env.remove(root + "/music"); }},
      {"read a file as a folder",
       [&](Env& env) {
         std::vector<std::string> names;
         return env.read_folder(root + "/list.txt", &names);
       }},
  };
  for (const auto& [what, attempt] : tries) {
    SCOPED_TRACE(what);
    EXPECT_EQ(attempt(memory), attempt(posix));
  }

  std::vector<std::string> in_memory, on_disk;
  EXPECT_EQ(memory.read_folder(root, &in_memory), 0);
  EXPECT_EQ(posix.read_folder(root, &on_disk), 0);
  std::sort(on_disk.begin(), on_disk.end());
  EXPECT_EQ(in_memory, on_disk);
  EXPECT_EQ(memory.rename(root + "/list.txt", root + "/music/b.txt"), 0);
  EXPECT_EQ(memory.bytes(root + "/music/b.txt"), "0\n");
  EXPECT_FALSE(memory.has(root + "/list.txt"));
}

TEST(MemoryEnv, PermissionsAsForAnotherUser) {
  MemoryEnv env;
  env.add_folder("/ro");
  env.add_file("/ro/old.txt", "old");
  env.add_folder("/closed");
  env.add_file("/closed/song.flac", "x");
  env.set_permissions("/ro", true, false);
  env.set_permissions("/ro/old.txt", true, false);
  env.set_permissions("/closed", true, true, false);
  int error = 0;
  EXPECT_EQ(env.can_create_in("/ro"), EACCES);
  EXPECT_EQ(env.create_new("/ro/new", &error), Env::kNoHandle);
  EXPECT_EQ(error, EACCES);
  EXPECT_EQ(env.create_or_empty("/ro/old.txt", &error), Env::kNoHandle);
  EXPECT_EQ(env.rename("/ro/old.txt", "/ro/x"), EACCES);
  EXPECT_FALSE(env.info("/ro/old.txt").writable);
  std::vector<std::string> names;
  EXPECT_EQ(env.read_folder("/closed", &names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"song.flac"});
  EXPECT_EQ(env.info("/closed/song.flac").error, EACCES);
  EXPECT_EQ(env.bytes("/ro/old.txt"), "old");
}

TEST(MemoryEnv, FailsTheStepItIsToldTo) {
  MemoryEnv env;
  env.fail_at(Step::kWrite, 2, ENOSPC);
  env.fail_at(Step::kClose, 1, EIO);
  int error = 0;
  const int handle = env.create_new("/f", &error);
  ASSERT_NE(handle, Env::kNoHandle);
  EXPECT_EQ(env.write_all(handle, "abcd"), 0);
  EXPECT_EQ(env.write_all(handle, "efgh"), ENOSPC);  // half of it lands, as on a full disk
  EXPECT_EQ(env.write_all(handle, "ijkl"), 0);
  EXPECT_EQ(env.close(handle), EIO);
  EXPECT_EQ(env.bytes("/f"), "abcdefijkl");
  EXPECT_EQ(env.open_handles(), 0);
  env.fail_at(Step::kRename, 1, EXDEV);
  EXPECT_EQ(env.rename("/f", "/g"), EXDEV);
  EXPECT_TRUE(env.has("/f"));
  EXPECT_EQ(env.count(Step::kWrite), 3);
  EXPECT_EQ(env.count(Step::kRename), 1);

  // A pipe without a writer is never waited on: the attempt is noted.
  env.add_pipe("/pipe");
  EXPECT_EQ(env.open_plain_to_read("/pipe", &error), Env::kNoHandle);
  EXPECT_EQ(error, Env::kNotPlainFile);
  EXPECT_FALSE(env.waited_on_pipe());
  EXPECT_EQ(env.open_to_read("/pipe", &error), Env::kNoHandle);
  EXPECT_TRUE(env.waited_on_pipe());
}

// A whole file fails at each write, close and rename in turn, with each
// errno a disk gives: the old file stays as it was and nothing is left.
TEST(WholeFile, OldFileKeptAtEveryFailure) {
  auto fresh = [] {
    MemoryEnv env;
    env.add_folder("/out");
    env.add_file("/out/list.txt", "the old list\n");
    return env;
  };
  MemoryEnv clean = fresh();
  ASSERT_EQ(write_whole_file(clean, "/out/list.txt", "the new list\n"), 0);
  EXPECT_EQ(clean.bytes("/out/list.txt"), "the new list\n");
  EXPECT_EQ(clean.tree().size(), 3u);  // "/", the folder, the list: no temporary file
  for (Step step : {Step::kWrite, Step::kClose, Step::kRename}) {
    for (int nth = 1; nth <= clean.count(step); ++nth) {
      for (int error : {ENOSPC, EFBIG, EACCES}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(step)) + " " + std::to_string(nth) + " " +
                     std::to_string(error));
        MemoryEnv env = fresh();
        const auto before = env.tree();
        env.fail_at(step, nth, error);
        EXPECT_EQ(write_whole_file(env, "/out/list.txt", "the new list\n"), error);
        EXPECT_EQ(env.tree(), before);
        EXPECT_EQ(env.open_handles(), 0);
      }
    }
  }
}

// On the system: a named pipe is refused at once, however long its writer
// is awaited; the watchdog ends a child that would wait.
TEST(PosixEnv, NeverWaitsOnAPipe) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(10);
    PosixEnv env;
    int error = 0;
    const int handle = env.open_plain_to_read(dir.file("pipe"), &error);
    ::_exit(handle == Env::kNoHandle && error == Env::kNotPlainFile ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

  PosixEnv env;
  dir.write("old.txt", "old");
  EXPECT_EQ(write_whole_file(env, dir.file("old.txt"), "new"), 0);
  EXPECT_EQ(dir.read("old.txt"), "new");
  std::vector<std::string> names;
  EXPECT_EQ(env.read_folder(dir.path(), &names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"old.txt", "pipe"}));
}

// What reelcalc-render asks besides, in memory as on the system: a file
// written in place and read at any place, a temporary of its own name
// held while open, a spool no name leads to, and their failures.
TEST(MemoryEnv, PlacesTemporariesAndSpoolsAsTheSystemDoes) {
  ScratchDir dir;
  MemoryEnv memory;
  PosixEnv posix;
  const std::string root = dir.path();
  memory.add_folder(root.substr(0, root.rfind('/')));
  build_tree(root, &memory);
  // A name ending in '/' leads to a folder only.
  EXPECT_EQ(seen(memory, root + "/list.txt/", true), seen(posix, root + "/list.txt/", true));
  EXPECT_EQ(seen(memory, root + "/link/", false), seen(posix, root + "/link/", false));
  for (Env* env : {static_cast<Env*>(&memory), static_cast<Env*>(&posix)}) {
    SCOPED_TRACE(env == &memory ? "in memory" : "on the system");
    std::string name;
    int error = 0;
    const int handle = env->create_temporary(root + "/music", ".a.flac.", &name, &error);
    ASSERT_NE(handle, Env::kNoHandle) << error;
    EXPECT_EQ(name.substr(0, root.size() + 15), root + "/music/.a.flac.");
    EXPECT_EQ(name.size(), root.size() + 15 + 6);
    // Written on, then over its start, then read back from any place.
    EXPECT_EQ(env->write_all(handle, "RIFF----WAVE"), 0);
    EXPECT_EQ(env->write_at(handle, "1234", 4), 0);
    EXPECT_EQ(env->seek(handle, 12), 0);
    EXPECT_EQ(env->write_all(handle, "data"), 0);
    char bytes[32] = {};
    EXPECT_EQ(env->read_at(handle, bytes, sizeof bytes, 2, &error), 14);
    EXPECT_EQ(std::string(bytes, 14), "FF1234WAVEdata");
    EXPECT_EQ(env->read_at(handle, bytes, sizeof bytes, 16, &error), 0);
    EXPECT_EQ(env->info(name).size, 16u);
    EXPECT_EQ(env->flush(handle), 0);
    // Held by its maker: another handle on it cannot take it.
    const int other = env->open_plain_to_read(name, &error);
    ASSERT_NE(other, Env::kNoHandle);
    EXPECT_FALSE(env->hold(other));
    EXPECT_EQ(env->close(handle), 0);
    EXPECT_TRUE(env->hold(other));
    env->close(other);
    EXPECT_EQ(env->remove(name), 0);
    // A spool: written and read back, under no name.
    std::vector<std::string> before, after;
    env->read_folder(root + "/music", &before);
    const int spool = env->create_spool(root + "/music", &error);
    ASSERT_NE(spool, Env::kNoHandle) << error;
    env->read_folder(root + "/music", &after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(env->write_all(spool, "floats"), 0);
    EXPECT_EQ(env->read_at(spool, bytes, 3, 3, &error), 3);
    EXPECT_EQ(std::string(bytes, 3), "ats");
    EXPECT_EQ(env->close(spool), 0);
    // Where no file can be made, the same errno.
    EXPECT_EQ(env->create_temporary(root + "/none", ".x.", &name, &error), Env::kNoHandle);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(env->create_spool(root + "/list.txt", &error), Env::kNoHandle);
    EXPECT_EQ(error, ENOTDIR);
    EXPECT_EQ(env->read_at(env->standard_output(), bytes, 1, 0, &error), -1);
  }
}

}  // namespace
}  // namespace reelcalc
