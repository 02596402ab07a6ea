// reelcalc-list run over an environment in memory, its audio files read by
// a stand-in for the audio library: the refusals and the order of its
// writes, with a failure made at every write, close and rename, and the
// faults of the disk a user's folders hold (pipes, closed folders, names
// past the system's limit, huge playlists).
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "list/reelcalc_list.h"
#include "port/memory_env.h"
#include "text/audio_reasons.h"

namespace reelcalc {
namespace {

using Step = MemoryEnv::Step;

// An audio file in memory: "audio SECONDS TITLE".
std::string song(int seconds, const std::string& title) {
  return "audio " + std::to_string(seconds) + " " + title;
}

// The stand-in reader, which counts the files it reads.
struct FakeAudio {
  MemoryEnv* env;
  int reads = 0;
  AudioReader reader() {
    return [this](const std::string& path, AudioFile* file, std::string* error) {
      ++reads;
      const std::string bytes = env->bytes(path);
      if (bytes.compare(0, 6, "audio ") != 0) {
        *error = std::string(kNotReadableAsAudio);
        return false;
      }
      const std::size_t blank = bytes.find(' ', 6);
      file->length_ms = std::stoll(bytes.substr(6, blank - 6)) * 1000;
      file->title = blank == std::string::npos ? "" : bytes.substr(blank + 1);
      return true;
    };
  }
};

struct ListRunResult {
  int status;
  std::string out, err;
};

ListRunResult run(MemoryEnv& env, const std::vector<std::string>& args, int* reads = nullptr) {
  FakeAudio audio{&env};
  const int status = run_list(args, env, audio.reader());
  if (reads != nullptr) *reads = audio.reads;
  return {status, env.standard_output_text(), env.standard_error_text()};
}

// A folder of two songs, a playlist and a sheet of them, and an old list.
MemoryEnv music() {
  MemoryEnv env;
  env.add_folder("/m");
  env.add_file("/m/a.flac", song(100, "Alpha"));
  env.add_file("/m/b.flac", song(200, "Beta"));
  env.add_file("/m/p.m3u", "a.flac\nb.flac\n");
  env.add_file("/m/s.cue", "FILE \"b.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  env.add_file("/list.txt", "the old list\n");
  return env;
}

// No run opens a pipe to read, whether given as an input or found by one.
TEST(ListOverMemory, NeverOpensAPipe) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a playlist that is a pipe", {"/m/pipe.m3u"}, "/m/pipe.m3u: not a regular file"},
      {"a sheet that is a pipe", {"/m/pipe.cue"}, "/m/pipe.cue: not a regular file"},
      {"an audio file that is a pipe", {"/m/pipe.flac"}, "/m/pipe.flac: not a regular file"},
      {"a pipe a playlist names",
       {"/m/names-pipe.m3u"},
       "/m/names-pipe.m3u: line 1 (pipe.flac): not a regular file, and no #EXTINF length stands "
       "in for it"},
      {"a pipe a sheet names",
       {"/m/names-pipe.cue"},
       "/m/names-pipe.cue: track 1: cannot read its audio file pipe.flac: not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryEnv env = music();
    for (const char* name : {"/m/pipe.m3u", "/m/pipe.cue", "/m/pipe.flac"}) env.add_pipe(name);
    env.add_file("/m/names-pipe.m3u", "pipe.flac\n");
    env.add_file("/m/names-pipe.cue", "FILE pipe.flac WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    const ListRunResult result = run(env, c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "reelcalc-list: " + c.message + "\n");
    EXPECT_FALSE(env.waited_on_pipe());
  }
  // A folder's pipes named like sheets and songs are refused by name, as
  // any file of the folder whose audio cannot be read, and its other songs
  // listed; one named like a playlist is passed over, as a folder's
  // playlists are.
  MemoryEnv env = music();
  for (const char* name : {"/m/x.m3u", "/m/x.cue", "/m/x.flac"}) env.add_pipe(name);
  const ListRunResult result = run(env, {"/m"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "reelcalc-list: /m/x.cue: not a regular file\n"
            "reelcalc-list: /m/x.flac: not a regular file\n");
  EXPECT_NE(result.out.find("Alpha\n"), std::string::npos);
  EXPECT_FALSE(env.waited_on_pipe());
}

// -o writes the list whole or not at all: made to fail at each write, close
// and rename of a run in turn, with each error a disk gives, a run leaves
// the old list and every other file as they were, says why, and fails.
TEST(ListOverMemory, ListWrittenWholeOrNotAtAll) {
  const std::vector<std::string> args = {"/m", "-o", "/list.txt"};
  MemoryEnv clean = music();
  const auto before = clean.tree();
  ASSERT_EQ(run(clean, args).status, 0);
  EXPECT_NE(clean.bytes("/list.txt").find("Alpha\n"), std::string::npos);
  EXPECT_EQ(clean.tree().size(), before.size());  // no temporary file left
  EXPECT_EQ(clean.open_handles(), 0);
  const struct {
    int error;
    const char* text;
  } errors[] = {{ENOSPC, "No space left on device"},
                {EFBIG, "File too large"},
                {EACCES, "Permission denied"}};
  int tried = 0;
  for (Step step : {Step::kWrite, Step::kClose, Step::kRename}) {
    for (int nth = 1; nth <= clean.count(step); ++nth) {
      for (const auto& error : errors) {
        SCOPED_TRACE("step " + std::to_string(static_cast<int>(step)) + " #" + std::to_string(nth) +
                     ": " + error.text);
        MemoryEnv env = music();
        env.fail_at(step, nth, error.error);
        const ListRunResult result = run(env, args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  std::string("reelcalc-list: cannot write /list.txt: ") + error.text + "\n");
        EXPECT_EQ(env.tree(), before);
        EXPECT_EQ(env.open_handles(), 0);
        ++tried;
      }
    }
  }
  EXPECT_GE(tried, 9);  // a write, a close and a rename at least, each errno
}

// Where the list cannot go: nothing is written, nothing is changed.
TEST(ListOverMemory, RefusesBeforeWriting) {
  struct Case {
    const char* what;
    std::string output;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a song", "/m/a.flac", "refusing to overwrite the input file: /m/a.flac"},
      {"the playlist read", "/m/p.m3u", "refusing to overwrite the input file: /m/p.m3u"},
      {"a link to a song", "/song-link", "refusing to overwrite the input file: /song-link"},
      {"a folder", "/closed", "cannot create /closed: Is a directory"},
      {"a read-only list", "/ro.txt", "cannot create /ro.txt: Permission denied"},
      {"a read-only folder", "/closed/list.txt",
       "cannot create /closed/list.txt: Permission denied"},
      {"a link to nothing", "/dangling", "cannot create /dangling: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryEnv env = music();
    env.add_link("/song-link", "m/b.flac");
    env.add_link("/dangling", "nowhere");
    env.add_file("/ro.txt", "kept");
    env.set_permissions("/ro.txt", true, false);
    env.add_folder("/closed");
    env.set_permissions("/closed", true, false);
    const auto before = env.tree();
    const ListRunResult result = run(env, {"/m/p.m3u", "/m", "-o", c.output});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("reelcalc-list: " + c.message + "\n"), std::string::npos)
        << result.err;
    EXPECT_EQ(env.tree(), before);
  }
  // Through a link the list reaches its file, which stays a link's target.
  MemoryEnv env = music();
  env.add_link("/link.txt", "list.txt");
  ASSERT_EQ(run(env, {"/m/a.flac", "-o", "/link.txt"}).status, 0);
  EXPECT_EQ(env.tree().at("/link.txt"), "-> list.txt");
  EXPECT_NE(env.bytes("/list.txt").find("Alpha"), std::string::npos);
}

// A folder that keeps its songs from the walk is said, with the system's
// reason, and the run fails: the list would lack songs the folder holds.
TEST(ListOverMemory, FolderFaultsSaid) {
  struct Case {
    const char* what;
    std::string input;
    std::string messages;
    int status;
  };
  const std::vector<Case> cases = {
      {"a subfolder that cannot be searched", "/m", "reelcalc-list: /m/locked: Permission denied\n",
       1},
      {"a folder that cannot be searched", "/m/locked",
       "reelcalc-list: /m/locked: Permission denied\n", 1},
      {"a folder that cannot be read", "/m/shut", "reelcalc-list: /m/shut: Permission denied\n", 1},
      {"an empty folder", "/empty", "reelcalc-list: /empty: the folder holds no audio files\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryEnv env = music();
    env.add_folder("/m/locked");
    env.add_file("/m/locked/c.flac", song(50, "Gamma"));
    env.set_permissions("/m/locked", true, true, false);
    env.add_folder("/m/shut");
    env.add_file("/m/shut/d.flac", song(50, "Delta"));
    env.set_permissions("/m/shut", false, true, true);
    env.add_folder("/m/shut-too");
    env.set_permissions("/m/shut-too", false, false, false);
    env.add_folder("/empty");
    const ListRunResult result = run(env, {c.input, "--no-sources"});
    EXPECT_EQ(result.status, c.status);
    // /m/shut and /m/shut-too are said too where /m is walked.
    EXPECT_NE(result.err.find(c.messages), std::string::npos) << result.err;
  }

  // A path past the system's limit is said as such, cut short.
  MemoryEnv env;
  std::string folder = "/deep";
  env.add_folder(folder);
  while (folder.size() < 3900) {
    folder += "/" + std::string(250, 'f');
    env.add_folder(folder);
  }
  env.add_file(folder + "/" + std::string(240, 's') + ".flac", song(5, "Far"));
  const ListRunResult result = run(env, {"/deep"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find(": File name too long\n"), std::string::npos);
  EXPECT_EQ(result.err.find("holds no audio files"), std::string::npos);
  EXPECT_LT(result.err.size(), 400u);  // the long path cut in the message
  EXPECT_NE(result.err.find("..."), std::string::npos);
}

// A playlist is read no further than the song past the 99 a list holds.
TEST(ListOverMemory, StopsAtTheHundredthSong) {
  MemoryEnv env;
  std::string playlist = "#EXTM3U\n";
  for (int i = 0; i < 20000; ++i) playlist += "a.flac\n";
  env.add_file("/a.flac", song(10, "A"));
  env.add_file("/big.m3u", playlist);
  env.add_file("/more.m3u", "a.flac\n");
  int reads = 0;
  const ListRunResult result = run(env, {"/big.m3u", "/more.m3u", "-o", "/list.txt"}, &reads);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "reelcalc-list: more than 99 songs, but a list holds at most 99; nothing written\n");
  EXPECT_EQ(reads, 100);
  EXPECT_FALSE(env.has("/list.txt"));
}

}  // namespace
}  // namespace reelcalc
