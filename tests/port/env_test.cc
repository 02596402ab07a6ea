// The system's environment on a scratch folder: what each kind of name is,
// and the three ways of creating a file, none of which follows a link that
// it should not.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "port/posix_env.h"
#include "port/whole_file.h"
#include "support/run_program.h"

namespace reelcalc {
namespace {

using Kind = FileInfo::Kind;
using reelcalc_test::ScratchDir;

TEST(PosixEnv, WhatNamesLeadTo) {
  ScratchDir dir;
  PosixEnv env;
  dir.write("plain", "x");
  ASSERT_EQ(::symlink("plain", dir.file("link").c_str()), 0);
  ASSERT_EQ(::symlink("nothing", dir.file("dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
  EXPECT_EQ(env.info(dir.file("plain")).kind, Kind::kRegular);
  EXPECT_EQ(env.info(dir.path()).kind, Kind::kFolder);
  EXPECT_EQ(env.info("/dev/null").kind, Kind::kDevice);
  EXPECT_EQ(env.info(dir.file("pipe")).kind, Kind::kOther);
  EXPECT_EQ(env.info(dir.file("link"), false).kind, Kind::kLink);
  EXPECT_TRUE(env.info(dir.file("link")).same_file(env.info(dir.file("plain"))));
  EXPECT_FALSE(env.info(dir.file("dangling")).exists());
  EXPECT_EQ(env.info(dir.file("dangling")).error, ENOENT);
  EXPECT_EQ(env.info(dir.file("dangling"), false).kind, Kind::kLink);
  // Two names that are not there are not the same file.
  EXPECT_FALSE(env.info(dir.file("a")).same_file(env.info(dir.file("b"))));
}

TEST(PosixEnv, ReadsWhatItOpens) {
  ScratchDir dir;
  PosixEnv env;
  dir.write("list.txt", "0\n1:00\n");
  int error = 0;
  const int handle = env.open_to_read(dir.file("list.txt"), &error);
  ASSERT_NE(handle, Env::kNoHandle);
  EXPECT_TRUE(env.info(handle).readable);
  char bytes[16];
  EXPECT_EQ(env.read(handle, bytes, sizeof bytes, &error), 7);
  EXPECT_EQ(env.read(handle, bytes, sizeof bytes, &error), 0);
  EXPECT_EQ(env.close(handle), 0);
  EXPECT_EQ(env.open_to_read(dir.file("none"), &error), Env::kNoHandle);
  EXPECT_EQ(error, ENOENT);
}

TEST(PosixEnv, CreatesWithoutFollowingLinks) {
  ScratchDir dir;
  ScratchDir outside;
  PosixEnv env;
  outside.write("keep.txt", "precious");
  ASSERT_EQ(::symlink(outside.file("keep.txt").c_str(), dir.file("link").c_str()), 0);
  ASSERT_EQ(::symlink(outside.file("made").c_str(), dir.file("dangling").c_str()), 0);
  int error = 0;
  EXPECT_EQ(env.create_new(dir.file("link"), &error), Env::kNoHandle);
  EXPECT_EQ(env.create_new(dir.file("dangling"), &error), Env::kNoHandle);
  EXPECT_FALSE(reelcalc_test::file_exists(outside.file("made")));

  const int fresh = env.create_new(dir.file("new"), &error);
  ASSERT_NE(fresh, Env::kNoHandle);
  EXPECT_EQ(env.write_all(fresh, "text"), 0);
  EXPECT_EQ(env.close(fresh), 0);
  EXPECT_EQ(dir.read("new"), "text");
  EXPECT_EQ(env.create_new(dir.file("new"), &error), Env::kNoHandle);
  EXPECT_EQ(error, EEXIST);

  // Replacing empties the checked file, and only it.
  const FileInfo checked = env.info(dir.file("new"), false);
  const int again = env.replace(dir.file("new"), checked, &error);
  ASSERT_NE(again, Env::kNoHandle);
  EXPECT_EQ(env.write_all(again, "ab"), 0);
  EXPECT_EQ(env.close(again), 0);
  EXPECT_EQ(dir.read("new"), "ab");
  // A file or a link put in its place since is left alone.
  dir.write("other", "another");
  ASSERT_EQ(::rename(dir.file("other").c_str(), dir.file("new").c_str()), 0);
  EXPECT_EQ(env.replace(dir.file("new"), checked, &error), Env::kNoHandle);
  EXPECT_EQ(dir.read("new"), "another");
  ASSERT_EQ(env.remove(dir.file("new")), 0);
  ASSERT_EQ(::symlink(outside.file("keep.txt").c_str(), dir.file("new").c_str()), 0);
  EXPECT_EQ(env.replace(dir.file("new"), env.info(dir.file("new")), &error), Env::kNoHandle);
  EXPECT_EQ(outside.read("keep.txt"), "precious");

  // The report's way: created or emptied, as a plain open does.
  dir.write("report", "old");
  const int report = env.create_or_empty(dir.file("report"), &error);
  ASSERT_NE(report, Env::kNoHandle);
  EXPECT_EQ(env.close(report), 0);
  EXPECT_EQ(dir.read("report"), "");
}

TEST(PosixEnv, FoldersThatTakeFiles) {
  ScratchDir dir;
  PosixEnv env;
  EXPECT_EQ(env.can_create_in(dir.path()), 0);
  EXPECT_EQ(env.can_create_in(dir.file("none")), ENOENT);
  EXPECT_EQ(env.folder_view().current_folder.empty(), false);
  EXPECT_FALSE(env.is_terminal(Env::kNoHandle));
}

// A file rewritten whole keeps who may read and write it: a private list
// stays private, a shared one shared; a new file gets what the umask gives.
TEST(WholeFile, KeepsTheOldFilesPermissions) {
  ScratchDir dir;
  PosixEnv env;
  for (const mode_t old : {0600, 0640, 0644, 0664, 0444}) {
    dir.write("list.txt", "the old list\n");
    ASSERT_EQ(::chmod(dir.file("list.txt").c_str(), old), 0);
    ASSERT_EQ(write_whole_file(env, dir.file("list.txt"), "the new list\n"), 0) << old;
    struct stat st;
    ASSERT_EQ(::stat(dir.file("list.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, old) << std::oct << old;
    EXPECT_EQ(dir.read("list.txt"), "the new list\n");
  }
  const mode_t mask = ::umask(022);
  ASSERT_EQ(write_whole_file(env, dir.file("new.txt"), "x"), 0);
  ::umask(mask);
  struct stat st;
  ASSERT_EQ(::stat(dir.file("new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

}  // namespace
}  // namespace reelcalc
