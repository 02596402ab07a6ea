// What reelcalc-render refuses: a missing song, a side whose audio runs
// past its window, an output it may not write, a write that fails; each
// with status 1 and nothing left behind. And its command line.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "render/render_runs.h"

namespace {

using namespace reelcalc_test;

// Two songs, a second apart: tone.wav (1.389 s) and tone.flac (1.251 s),
// listed as 0:02 each, on a side of 0:05 of 0:06.
class Refusal : public ::testing::Test {
 protected:
  void SetUp() override {
    copy_fixtures(dir_.path());
    RunResult listed = run_list(dir_.path(), {"--sources", "--min=0:01", "--max=0:06", "-o",
                                              "list.txt", "tone.wav", "tone.flac"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    RunResult planned =
        run_program(dir_.path(), {"list.txt", "--best=1", "--gap=1", "--playlists=tape"});
    ASSERT_EQ(planned.status, 0) << planned.err;
    playlist_ = dir_.read("tape-1.m3u8");
    ASSERT_NE(playlist_.find("# Combination 1: 2 songs, 0:05 of 0:06, 0:01 unused\n"),
              std::string::npos)
        << playlist_;
    before_ = names_in(dir_.path());
  }

  // The run failed with status 1, a message that holds `said`, and left
  // the folder as it was.
  void expect_refused(const RunResult& result, const std::string& said) {
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
    EXPECT_EQ(result.err.rfind("reelcalc-render: ", 0), 0u) << result.err;
    EXPECT_EQ(names_in(dir_.path()), before_);
  }

  void edit(const std::string& from, const std::string& to) {
    const std::size_t at = playlist_.find(from);
    ASSERT_NE(at, std::string::npos);
    playlist_.replace(at, from.size(), to);
    dir_.write("tape-1.m3u8", playlist_);
  }

  ScratchDir dir_;
  std::string playlist_;
  std::vector<std::string> before_;
};

TEST_F(Refusal, MissingSong) {
  ::unlink(dir_.file("tone.flac").c_str());
  before_ = names_in(dir_.path());
  expect_refused(run_render(dir_.path(), {"tape-1.m3u8"}),
                 "tape-1.m3u8: song 2, Flac Tone: ./tone.flac: No such file or directory");
}

TEST_F(Refusal, SongLongerThanItsListedTime) {
  // Edited by hand to 0:01 each, the songs make a side of 3 s, the window's
  // maximum; their audio plays 1.389 s and 1.251 s, the side 3.640 s.
  edit("2 songs, 0:05 of 0:06, 0:01 unused", "2 songs, 0:03 of 0:03, 0:00 unused");
  edit("#EXTINF:2,tone", "#EXTINF:1,tone");
  edit("#EXTINF:2,Flac Tone", "#EXTINF:1,Flac Tone");
  expect_refused(
      run_render(dir_.path(), {"tape-1.m3u8"}),
      "tape-1.m3u8: the side plays 0:03.640, past its 0:03 by 0:00.640: longer than listed: "
      "song 1, "
      "tone plays 0:01.389, listed as 0:01; song 2, Flac Tone plays 0:01.251, listed "
      "as 0:01; nothing written\n");
  // With its times as listed the side fits a window of 4 s, but not with a
  // lead-in of half a second.
  edit("2 songs, 0:03 of 0:03, 0:00 unused", "2 songs, 0:05 of 0:04, -0:01 unused");
  edit("#EXTINF:1,tone", "#EXTINF:2,tone");
  edit("#EXTINF:1,Flac Tone", "#EXTINF:2,Flac Tone");
  RunResult fits = run_render(dir_.path(), {"-o", "fits.wav", "tape-1.m3u8"});
  EXPECT_EQ(fits.status, 0) << fits.err;
  EXPECT_EQ(fits.out,
            "fits.wav: 2 songs, 0:03.640 (160513 samples at 44100 Hz) of 0:04, peak -6.0 dBFS, "
            "0:00 of tape left\n");
  before_ = names_in(dir_.path());
  expect_refused(
      run_render(dir_.path(), {"--lead-in=0.5", "-o", "fits.wav", "tape-1.m3u8"}),
      "the side plays 0:04.140, past its 0:04 by 0:00.140: the lead-in takes it past the "
      "window");
}

TEST_F(Refusal, OutputsItMayNotWrite) {
  ASSERT_EQ(::symlink("elsewhere.flac", dir_.file("link.flac").c_str()), 0);
  ASSERT_EQ(::mkdir(dir_.file("folder.flac").c_str(), 0755), 0);
  // The sheet of a ripped disc beside its image, which a render of
  // side.wav would replace.
  ASSERT_TRUE(file_exists(dir_.file("side.cue")));
  before_ = names_in(dir_.path());
  const std::string original = dir_.read("tone.flac");
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"-o", "tone.flac", "tape-1.m3u8"}, "tone.flac: will not write it: it is one of the inputs"},
      {{"-o", "./tone.wav", "tape-1.m3u8"},
       "./tone.wav: will not write it: it is one of the inputs"},
      {{"-o", "link.flac", "tape-1.m3u8"}, "link.flac: will not write it: it is a symbolic link"},
      {{"-o", "folder.flac", "tape-1.m3u8"}, "folder.flac: will not write it: it is not a plain"},
      {{"-o", "side.wav", "tape-1.m3u8"},
       "side.cue: will not write it: it is a cue sheet of another file"},
      {{"-o", "side.mp3", "tape-1.m3u8"}, "side.mp3: the output's name must end in .flac or .wav"},
      {{"-o", "missing/side.flac", "tape-1.m3u8"}, "cannot create a file in missing: No such file"},
      {{"-o", "a.flac", "tape-1.m3u8", "tape-1.m3u8"}, "-o names the file of one playlist only"},
      {{"tape-1.m3u8", "./tape-1.m3u8"}, "tape-1.flac: two playlists would write it"},
      {{"nothing.m3u8"}, "nothing.m3u8: No such file or directory"},
      {{"list.txt"}, "list.txt: line 1: not a playlist"},
      {{}, "no playlist given"},
      {{"--rate=100", "tape-1.m3u8"}, "the rate must be a whole number"},
      {{"--bits=8", "tape-1.m3u8"}, "the bits must be 16 or 24: --bits=8"},
      {{"--lead-in=x", "tape-1.m3u8"}, "the lead-in must be seconds"},
      {{"--loudness=16", "tape-1.m3u8"}, "the loudness must be LUFS from -70 to 0"},
      {{"--gap=1", "tape-1.m3u8"}, "unknown option: --gap=1"},
      {{"--tone=2.5s", "tape-1.m3u8"}, "the tone must be seconds, to the millisecond"},
      {{"--tone=601", "tape-1.m3u8"}, "up to ten minutes: --tone=601"},
      {{"--tone-hz=10", "tape-1.m3u8"}, "the tone's frequency must be Hz from 20 to 20000"},
      {{"--rate=8000", "--tone-hz=4000", "tape-1.m3u8"},
       "the tone's frequency must be below half the rate, 4000 Hz"},
      {{"--tone-level=3", "tape-1.m3u8"}, "the tone's level must be dBFS from -60 to 0"},
      {{"--peak=-61", "tape-1.m3u8"}, "the peak must be dBFS from -60 to 0, such as -1"},
      {{"--lead-out=-1", "tape-1.m3u8"}, "the lead-out must be seconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    expect_refused(run_render(dir_.path(), c.args), c.said);
  }
  EXPECT_EQ(dir_.read("tone.flac"), original);
}

TEST_F(Refusal, UnwritableFolder) {
  ASSERT_EQ(::mkdir(dir_.file("locked").c_str(), 0555), 0);
  before_ = names_in(dir_.path());
  if (::access(dir_.file("locked").c_str(), W_OK) == 0)
    GTEST_SKIP() << "this user writes into read-only folders";
  expect_refused(run_render(dir_.path(), {"-o", "locked/side.flac", "tape-1.m3u8"}),
                 "cannot create a file in locked: Permission denied");
  EXPECT_TRUE(names_in(dir_.file("locked")).empty());
}

// A write that fails half-way (a full disk, here a limit on file sizes)
// leaves neither the side nor its spools behind.
TEST_F(Refusal, FailedWrite) {
  RunResult result = run_child(dir_.path(), RunOptions{}, [] {
    struct rlimit limit = {20000, 20000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
    exec_render({"-o", "out.wav", "tape-1.m3u8"});
  });
  expect_refused(result, "File too large; nothing written");
}

TEST(RenderCommandLine, HelpAndVersion) {
  ScratchDir dir;
  RunResult help = run_render(dir.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: reelcalc-render [OPTION]... PLAYLIST.m3u8...\n", 0), 0u);
  for (const char* option : {"-o FILE, --output=FILE", "--rate=HZ", "--bits=BITS", "--lead-in=S",
                             "--loudness=LUFS", "--help", "--version"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  RunResult version = run_render(dir.path(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("reelcalc-render ") + REELCALC_VERSION + "\n");
}

}  // namespace
