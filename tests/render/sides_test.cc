// Both sides of a plan rendered in one run, each beside its playlist; a
// CUE track's span as players read it renders as its comment does; a side
// rendered twice gives the same bytes however its songs were spread over
// the cores.
#include <gtest/gtest.h>

#include <string>

#include "render/render_runs.h"

namespace {

using namespace reelcalc_test;

// Chains three programs through files in one scratch folder: the listing writes list.txt, the
// planner turns it into the tape-1-A and tape-1-B playlists, and the renderer reads those. Each
// step asserts status 0, since the next has no input without it.
TEST(RenderSides, BothSidesOfAPlan) {
  ScratchDir dir;
  copy_fixtures(dir.path());
  RunResult listed = run_list(dir.path(), {"--sources", "--min=0:05", "--max=0:07", "-o",
                                           "list.txt", "side.cue", "tone.wav", "tone.ogg"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  RunResult planned =
      run_program(dir.path(), {"list.txt", "--sides", "--best=1", "--gap=1", "--playlists=tape"});
  ASSERT_EQ(planned.status, 0) << planned.err;
  RunResult rendered = run_render(dir.path(), {"--rate=8000", "tape-1-A.m3u8", "tape-1-B.m3u8"});
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  // One summary line a side, in the order given.
  EXPECT_EQ(rendered.out.rfind("tape-1-A.flac: ", 0), 0u) << rendered.out;
  // The leading newline pins the name to the start of a later line, so a mention inside side A's
  // line would not pass.
  EXPECT_NE(rendered.out.find("\ntape-1-B.flac: "), std::string::npos) << rendered.out;
  // Summed over both sides, so the check does not depend on which songs went to which side. With
  // five songs and neither side empty there are 5 - 2 = 3 pauses, however they are split.
  std::int64_t frames = 0;
  for (const char* name : {"tape-1-A", "tape-1-B"}) {
    const Samples side = read_flac(dir.file(std::string(name) + ".flac"));
    EXPECT_GT(side.frames(), 0) << name;
    // The 0:07 maximum at the render rate: 7 * 8000 = 56000 frames, pauses included.
    EXPECT_LE(side.frames(), 7 * 8000) << name;
    frames += side.frames();
    EXPECT_TRUE(file_exists(dir.file(std::string(name) + ".cue")));
  }
  // Five songs in all, three pauses between them on two sides.
  EXPECT_EQ(frames, 11200 + 12800 + 8000 + 11111 + 9001 + 3 * 8000);
}

TEST(RenderSides, SpansForPlayersRenderAsTheComment) {
  ScratchDir dir;
  copy_fixtures(dir.path());
  const std::string head =
      "#EXTM3U\n# Combination 1: 2 songs, 0:05 of 0:06, 0:01 unused\n"
      "# 0:01 between two songs\n";
  dir.write("comment.m3u8", head +
                                "# plays its file from 0:01.400 to 0:03.000\n"
                                "#EXTINF:2,Track Two\nside.flac\n"
                                "# plays its file from 0:03.000 to 0:04.000\n"
                                "#EXTINF:2,Track Three\nside.flac\n");
  // The second track has no stop-time, so it must play to the end of side.flac and still match the
  // 0:04.000 stop in the other playlist.
  dir.write("options.m3u8", head +
                                "#EXTVLCOPT:start-time=1.400\n#EXTVLCOPT:stop-time=3.000\n"
                                "#EXTINF:2,Track Two\nside.flac\n"
                                "#EXTVLCOPT:start-time=3.000\n"
                                "#EXTINF:2,Track Three\nside.flac\n");
  RunResult rendered = run_render(dir.path(), {"--rate=8000", "comment.m3u8", "options.m3u8"});
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  const Samples comment = read_flac(dir.file("comment.flac"));
  const Samples options = read_flac(dir.file("options.flac"));
  // At 8000 Hz, 1.4 to 3.0 s is 12800 frames, the pause 8000, and 3.0 to 4.0 s another 8000.
  EXPECT_EQ(comment.frames(), 12800 + 8000 + 8000);
  EXPECT_TRUE(comment.data == options.data);
  const Samples image = read_flac(dir.file("side.flac"));
  // Frame 11200 is 1.4 s at 8000 Hz, where the track starts. Samples must match exactly, so a
  // start off by one frame or any change of level fails here.
  for (std::int64_t f = 0; f < 12800; ++f) ASSERT_EQ(comment.at(f, 1), image.at(11200 + f, 0)) << f;
}

TEST(RenderSides, SameBytesEveryRun) {
  ScratchDir dir;
  copy_fixtures(dir.path());
  RunResult listed =
      run_list(dir.path(), {"--sources", "--min=0:01", "--max=0:30", "-o", "list.txt", "tone.opus",
                            "tone.ogg", "vbr-gapless.mp3", "itunes-gapless.m4a", "tone.wav"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  ASSERT_EQ(run_program(dir.path(), {"list.txt", "--best=1", "--gap=2", "--playlists=t"}).status,
            0);
  std::string first;
  for (int run = 0; run < 3; ++run) {
    RunResult rendered = run_render(dir.path(), {"--loudness=-18", "t-1.m3u8"});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    // Each run writes the same t-1.flac, so the first run's bytes are kept in memory before the
    // next replaces them. Run 0 then compares with itself; runs 1 and 2 do the real check.
    if (run == 0) first = dir.read("t-1.flac");
    EXPECT_TRUE(dir.read("t-1.flac") == first) << "run " << run;
  }
}

}  // namespace
