// reelcalc-render run over an environment in memory: the same files as on
// the system, byte for byte; its refusals, which change nothing; and a
// failure made at every write, close and rename of a render, after which
// nothing of the user's is changed and nothing is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "port/memory_env.h"
#include "render/reelcalc_render.h"
#include "render/render_runs.h"

namespace reelcalc {
namespace {

using reelcalc_test::kRenderFixtures;
using reelcalc_test::read_file;
using Step = MemoryEnv::Step;

// A side of two songs as reelcalc --playlists writes it.
const char kHead[] = "#EXTM3U\n# Combination 1: 2 songs, 0:04 of 0:10, 0:06 unused\n";
const std::string kPlaylist =
    std::string(kHead) + "#EXTINF:2,tone\ntone.wav\n#EXTINF:2,Flac Tone\ntone.flac\n";

// The folder /m of the side's songs and its playlist, the current folder.
MemoryEnv music() {
  MemoryEnv env;
  env.add_folder("/m");
  for (const char* name : {"tone.wav", "tone.flac"})
    env.add_file(std::string("/m/") + name, read_file(kRenderFixtures + "/tones/" + name));
  env.add_file("/m/plan-1.m3u8", kPlaylist);
  env.set_current_folder("/m");
  return env;
}

// Every name in env with the size and a hash of what it holds: a tree
// that differs shows in a few lines.
std::map<std::string, std::string> tree_of(const MemoryEnv& env) {
  std::map<std::string, std::string> tree;
  for (const auto& [name, bytes] : env.tree())
    tree[name] =
        std::to_string(bytes.size()) + " bytes, " + std::to_string(std::hash<std::string>()(bytes));
  return tree;
}

struct RenderRun {
  int status;
  std::string out, err;
};

// Runs reelcalc-render over env; what it wrote to its standard streams
// in this run alone.
RenderRun run(MemoryEnv& env, const std::vector<std::string>& args) {
  const std::size_t out = env.standard_output_text().size();
  const std::size_t err = env.standard_error_text().size();
  const int status = run_reelcalc_render(env, args);
  return {status, env.standard_output_text().substr(out), env.standard_error_text().substr(err)};
}

// The same side rendered on the system and in memory: the same lines and
// the same files, byte for byte, and nothing else left in the folder.
TEST(RenderOverMemory, WritesWhatTheSystemRunWrites) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"plan-1.m3u8"},
        std::vector<std::string>{"--loudness=-20", "--tone=1", "-o", "plan-1.wav",
                                 "plan-1.m3u8"}}) {
    SCOPED_TRACE(args.front());
    reelcalc_test::ScratchDir dir;
    reelcalc_test::copy_fixtures(dir.path());
    dir.write("plan-1.m3u8", kPlaylist);
    const reelcalc_test::RunResult system = reelcalc_test::run_render(dir.path(), args);
    ASSERT_EQ(system.status, 0) << system.err;

    MemoryEnv env = music();
    const auto before = tree_of(env);
    const RenderRun memory = run(env, args);
    EXPECT_EQ(memory.status, 0) << memory.err;
    EXPECT_EQ(memory.out, system.out);
    EXPECT_EQ(memory.err, system.err);
    const std::string audio = args.size() > 1 ? "plan-1.wav" : "plan-1.flac";
    EXPECT_EQ(env.bytes("/m/" + audio), dir.read(audio));
    EXPECT_EQ(env.bytes("/m/plan-1.cue"), dir.read("plan-1.cue"));
    EXPECT_EQ(tree_of(env).size(), before.size() + 2);  // no temporary, no spool
    EXPECT_EQ(env.open_handles(), 0);
  }
}

// A failure at any write (a spool's, the side's, a cue sheet's, standard
// output's), any close or any rename: status 1, the reason said, and the
// folder as it was; where an earlier render's files stand, they stay, but
// for a failure of the cue sheet's own rename, after the side's, which is
// said. Only a spool's close, after it was read back, loses nothing: the
// side is then written as without the failure.
TEST(RenderOverMemory, FailureAtEveryStepChangesNothing) {
  // FLAC, and WAV, whose songs are written as they decode and whose
  // header is written last, over its start.
  for (const std::string audio : {"plan-1.flac", "plan-1.wav"}) {
    SCOPED_TRACE(audio);
    const std::vector<std::string> args =
        audio == "plan-1.flac" ? std::vector<std::string>{"plan-1.m3u8"}
                               : std::vector<std::string>{"-o", audio, "plan-1.m3u8"};
    MemoryEnv counted = music();
    ASSERT_EQ(run(counted, args).status, 0);
    const std::string rendered_cue = counted.bytes("/m/plan-1.cue");
    int failed[3] = {0, 0, 0};
    for (const bool earlier : {false, true}) {
      for (Step step : {Step::kWrite, Step::kClose, Step::kRename}) {
        for (int nth = 1; nth <= counted.count(step); ++nth) {
          SCOPED_TRACE(std::string(earlier ? "over an earlier render, " : "") + "step " +
                       std::to_string(static_cast<int>(step)) + " #" + std::to_string(nth));
          MemoryEnv env = music();
          if (earlier) {
            env.add_file("/m/" + audio, "an earlier render's audio");
            env.add_file("/m/plan-1.cue", rendered_cue);
          }
          const auto before = tree_of(env);
          env.fail_at(step, nth, ENOSPC);
          const RenderRun result = run(env, args);
          EXPECT_EQ(env.open_handles(), 0);
          if (result.status == 0 && step == Step::kClose) {
            EXPECT_EQ(tree_of(env), tree_of(counted));
            continue;
          }
          ++failed[static_cast<int>(step)];
          EXPECT_EQ(result.status, 1);
          EXPECT_NE(result.err.find("No space left on device"), std::string::npos) << result.err;
          if (earlier && step == Step::kRename && nth == 2) {
            EXPECT_EQ(result.err,
                      "reelcalc-render: plan-1.cue: No space left on device; the side's audio is "
                      "written without its cue sheet\n");
            EXPECT_EQ(env.bytes("/m/" + audio), counted.bytes("/m/" + audio));
            EXPECT_EQ(env.bytes("/m/plan-1.cue"), rendered_cue);
            EXPECT_EQ(tree_of(env).size(), before.size());
            continue;
          }
          EXPECT_NE(result.err.find("nothing written\n"), std::string::npos) << result.err;
          EXPECT_EQ(tree_of(env), before);
        }
      }
    }
    // Spools' writes and the side's, standard output's; the closes of the
    // side's two files; their two renames.
    EXPECT_GE(failed[static_cast<int>(Step::kWrite)], 2 * 5);
    EXPECT_EQ(failed[static_cast<int>(Step::kClose)], 2 * 2);
    EXPECT_EQ(failed[static_cast<int>(Step::kRename)], 2 * 2);
  }
}

// The folder of the refusals, on the system under `root` and in memory:
// the side's songs and playlist, and what no render may write or read.
void build_refusals(const std::string& root, MemoryEnv* env) {
  const std::string two = std::string(kHead) + "#EXTINF:2,tone\n";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"tone.wav", read_file(kRenderFixtures + "/tones/tone.wav")},
      {"tone.flac", read_file(kRenderFixtures + "/tones/tone.flac")},
      {"plan-1.m3u8", kPlaylist},
      {"disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"},
      {"piped.m3u8", two + "pipe.wav\n#EXTINF:2,Flac Tone\ntone.flac\n"},
      {"missing.m3u8", two + "gone.wav\n#EXTINF:2,Flac Tone\ntone.flac\n"},
      {"list.txt", "0:06\n"},
  };
  std::string parent = root.substr(0, root.rfind('/'));
  for (std::size_t at = 1; at < parent.size(); at = parent.find('/', at + 1)) {
    env->add_folder(parent.substr(0, parent.find('/', at)));
    if (parent.find('/', at) == std::string::npos) break;
  }
  env->add_folder(parent);
  env->add_folder(root);
  env->set_current_folder(root);
  for (const auto& [name, bytes] : files) {
    env->add_file(root + "/" + name, bytes);
    reelcalc_test::write_file(root + "/" + name, bytes);
  }
  env->add_link(root + "/link.wav", "tone.wav");
  ASSERT_EQ(::symlink("tone.wav", (root + "/link.wav").c_str()), 0);
  env->add_folder(root + "/folder.flac");
  ASSERT_EQ(::mkdir((root + "/folder.flac").c_str(), 0755), 0);
  env->add_pipe(root + "/pipe.wav");
  ASSERT_EQ(::mkfifo((root + "/pipe.wav").c_str(), 0644), 0);
}

// What no render may write, or read: refused before any work, in memory
// as on the system, byte for byte, with nothing changed in either and no
// pipe ever waited on.
TEST(RenderOverMemory, RefusesAsOnTheSystem) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-o", "tone.wav", "plan-1.m3u8"}, "tone.wav: will not write it: it is one of the inputs"},
      {{"-o", "link.wav", "plan-1.m3u8"},
       "link.wav: will not write it: it is a symbolic link; name the file itself"},
      {{"-o", "folder.flac", "plan-1.m3u8"},
       "folder.flac: will not write it: it is not a plain file"},
      {{"-o", "disc.flac", "plan-1.m3u8"},
       "disc.cue: will not write it: it is a cue sheet of another file"},
      {{"-o", "disc.mp3", "plan-1.m3u8"}, "disc.mp3: the output's name must end in .flac or .wav"},
      {{"-o", "none/", "plan-1.m3u8"}, "none/: No such file or directory"},
      {{"-o", "list.txt/", "plan-1.m3u8"}, "list.txt/: Not a directory"},
      {{"-o", "none/side.flac", "plan-1.m3u8"},
       "none/side.flac: cannot create a file in none: No such file or directory"},
      {{"plan-1.m3u8", "./plan-1.m3u8"}, "./plan-1.flac: two playlists would write it"},
      {{"piped.m3u8"}, "piped.m3u8: song 1, tone: ./pipe.wav: not a plain file"},
      {{"missing.m3u8"}, "missing.m3u8: song 1, tone: ./gone.wav: No such file or directory"},
      {{"pipe.wav"}, "pipe.wav: not a plain file"},
      {{"folder.flac"}, "folder.flac: not a plain file"},
      {{"list.txt"}, "list.txt: line 1: not a playlist: it does not start with #EXTM3U"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    reelcalc_test::ScratchDir dir;
    MemoryEnv env;
    build_refusals(dir.path(), &env);
    const std::vector<std::string> on_disk = reelcalc_test::names_in(dir.path());
    const auto before = tree_of(env);
    const reelcalc_test::RunResult system = reelcalc_test::run_render(dir.path(), c.args);
    const RenderRun memory = run(env, c.args);
    EXPECT_EQ(memory.err, "reelcalc-render: " + c.message + "\n");
    EXPECT_EQ(memory.err, system.err);
    EXPECT_EQ(memory.status, 1);
    EXPECT_EQ(system.status, 1);
    EXPECT_EQ(memory.out, "");
    EXPECT_EQ(tree_of(env), before);
    EXPECT_EQ(reelcalc_test::names_in(dir.path()), on_disk);
    EXPECT_FALSE(env.waited_on_pipe());
    EXPECT_EQ(env.open_handles(), 0);
  }
}

// A folder this run may not write into, which the system's superuser
// would write into all the same: refused, and nothing changed.
TEST(RenderOverMemory, RefusesAClosedFolder) {
  MemoryEnv env = music();
  env.add_folder("/m/locked");
  env.set_permissions("/m/locked", true, false);
  const auto before = tree_of(env);
  const RenderRun result = run(env, {"-o", "locked/side.flac", "plan-1.m3u8"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "reelcalc-render: locked/side.flac: cannot create a file in locked: Permission "
            "denied\n");
  EXPECT_EQ(tree_of(env), before);
}

// A killed render's temporaries go with the next render of the side; a
// running render's, which it holds, and a user's files of such names stay.
TEST(RenderOverMemory, StaleTemporariesRemoved) {
  MemoryEnv env = music();
  env.add_file("/m/.plan-1.flac.a1b2c3", "fLaC half a side");
  env.add_file("/m/.plan-1.cue.d4e5f6", "");
  env.add_file("/m/.plan-1.flac.notes1", "a user's notes");
  std::string held;
  int error = 0;
  const int running = env.create_temporary("/m", ".plan-1.flac.", &held, &error);
  ASSERT_NE(running, Env::kNoHandle);
  ASSERT_EQ(env.write_all(running, "RIFF"), 0);
  ASSERT_EQ(run(env, {"plan-1.m3u8"}).status, 0);
  EXPECT_FALSE(env.has("/m/.plan-1.flac.a1b2c3"));
  EXPECT_FALSE(env.has("/m/.plan-1.cue.d4e5f6"));
  EXPECT_TRUE(env.has("/m/.plan-1.flac.notes1"));
  EXPECT_TRUE(env.has(held));
  env.close(running);
}

}  // namespace
}  // namespace reelcalc
