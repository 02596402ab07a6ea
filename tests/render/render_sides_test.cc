// Both sides of a plan rendered in one run, each beside its playlist; a
// CUE track's span as players read it renders as its comment does; a side
// rendered twice gives the same bytes however its songs were spread over
// the cores.
#include <FLAC/stream_encoder.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "render/render_runs.h"

namespace {

using namespace reelcalc_test;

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
  EXPECT_NE(rendered.out.find("\ntape-1-B.flac: "), std::string::npos) << rendered.out;
  std::int64_t frames = 0;
  for (const char* name : {"tape-1-A", "tape-1-B"}) {
    const Samples side = read_flac(dir.file(std::string(name) + ".flac"));
    EXPECT_GT(side.frames(), 0) << name;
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
  dir.write("options.m3u8", head +
                                "#EXTVLCOPT:start-time=1.400\n#EXTVLCOPT:stop-time=3.000\n"
                                "#EXTINF:2,Track Two\nside.flac\n"
                                "#EXTVLCOPT:start-time=3.000\n"
                                "#EXTINF:2,Track Three\nside.flac\n");
  RunResult rendered = run_render(dir.path(), {"--rate=8000", "comment.m3u8", "options.m3u8"});
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  const Samples comment = read_flac(dir.file("comment.flac"));
  const Samples options = read_flac(dir.file("options.flac"));
  EXPECT_EQ(comment.frames(), 12800 + 8000 + 8000);
  EXPECT_TRUE(comment.data == options.data);
  const Samples image = read_flac(dir.file("side.flac"));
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
    if (run == 0) first = dir.read("t-1.flac");
    EXPECT_TRUE(dir.read("t-1.flac") == first) << "run " << run;
  }
}

}  // namespace

namespace {

using namespace reelcalc_test;

// Six channels come out as two: the centre at -3 dB in each, the mix
// scaled back to full scale, dithered by at most a step.
TEST(RenderSides, MoreChannelsMixDown) {
  ScratchDir dir;
  RunResult copied = run_shell(dir.path(), "cp '" + kRenderFixtures + "'/surround/* .");
  ASSERT_EQ(copied.status, 0);
  dir.write("six.m3u8",
            "#EXTM3U\n# Combination 1: 1 song, 0:01 of 0:01, 0:00 unused\n#EXTINF:1,Centre "
            "Tone\ncentre.flac\n");
  RunResult rendered = run_render(dir.path(), {"--rate=8000", "-o", "six.wav", "six.m3u8"});
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  const Samples side = read_wav(dir.file("six.wav"));
  const Samples source = read_flac(dir.file("centre.flac"));
  ASSERT_EQ(source.channels, 6);
  ASSERT_EQ(side.frames(), 4000);
  const double weight = std::sqrt(0.5) / (1 + 2 * std::sqrt(0.5));
  std::int64_t off = 0;
  for (std::int64_t f = 0; f < 4000; ++f) {
    for (int c = 0; c < 2; ++c) off += std::abs(side.at(f, c) - source.at(f, 2) * weight) > 1.5;
  }
  EXPECT_EQ(off, 0);
}

}  // namespace

namespace {

using namespace reelcalc_test;

// On a terminal, standard error shows how far the side is, and the line is
// cleared before the summary; redirected, it stays empty.
TEST(RenderSides, ProgressLineOnATerminalOnly) {
  ScratchDir dir;
  copy_fixtures(dir.path());
  RunResult listed = run_list(dir.path(), {"--sources", "--min=0:01", "--max=0:10", "-o",
                                           "list.txt", "tone.wav", "tone.flac"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  ASSERT_EQ(run_program(dir.path(), {"list.txt", "--best=1", "--playlists=t"}).status, 0);
  RunResult piped = run_render(dir.path(), {"t-1.m3u8"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
  const std::string seen = terminal_output(dir.path(), [] { exec_render({"t-1.m3u8"}); });
  EXPECT_NE(seen.find("\rreelcalc-render: t-1.flac: song 1 of 2, 0:00 written\033[K"),
            std::string::npos)
      << seen;
  EXPECT_NE(seen.find("\r\033[Kt-1.flac: 2 songs, "), std::string::npos) << seen;
}

}  // namespace

namespace {

using namespace reelcalc_test;

// A mono 16-bit FLAC file of `samples` at 8 kHz whose every sample tells
// its place: n % 20011 - 10005.
void write_counting_flac(const std::string& path, std::int64_t samples) {
  FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
  FLAC__stream_encoder_set_channels(encoder, 1);
  FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
  FLAC__stream_encoder_set_sample_rate(encoder, 8000);
  FLAC__stream_encoder_set_compression_level(encoder, 0);
  ASSERT_EQ(FLAC__stream_encoder_init_file(encoder, path.c_str(), nullptr, nullptr),
            FLAC__STREAM_ENCODER_INIT_STATUS_OK);
  std::vector<FLAC__int32> block(4096);
  for (std::int64_t n = 0; n < samples;) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(4096, samples - n));
    for (std::size_t i = 0; i < count; ++i, ++n)
      block[i] = static_cast<FLAC__int32>(n % 20011 - 10005);
    ASSERT_TRUE(FLAC__stream_encoder_process_interleaved(encoder, block.data(), count));
  }
  ASSERT_TRUE(FLAC__stream_encoder_finish(encoder));
  FLAC__stream_encoder_delete(encoder);
}

// CUE tracks far into a long image are cut at the same samples as those
// near its start, however the image is reached.
TEST(RenderSides, TracksFarIntoALongImage) {
  ScratchDir dir;
  const std::int64_t length = 8000 * 100;  // 100 s
  write_counting_flac(dir.file("image.flac"), length);
  dir.write("far.m3u8",
            "#EXTM3U\n# Combination 1: 3 songs, 1:16 of 2:00, 0:44 unused\n"
            "# plays its file from 0:01.000 to 0:11.000\n#EXTINF:10,Near\nimage.flac\n"
            "# plays its file from 0:43.213 to 0:55.000\n#EXTINF:12,Far\nimage.flac\n"
            "#EXTVLCOPT:start-time=72.000\n#EXTINF:28,Last\nimage.flac\n");
  RunResult rendered = run_render(dir.path(), {"--rate=8000", "-o", "far.wav", "far.m3u8"});
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  const Samples side = read_wav(dir.file("far.wav"));
  // 0:43.213 is frame 3241 (43.2133 s), sample 345707.
  const struct {
    std::int64_t at, from, count;
  } songs[] = {{0, 8000, 80000}, {80000, 345707, 94293}, {174293, 576000, length - 576000}};
  ASSERT_EQ(side.frames(), 174293 + length - 576000);
  for (const auto& song : songs) {
    std::int64_t differ = 0;
    for (std::int64_t i = 0; i < song.count; ++i)
      differ += side.at(song.at + i, 0) != (song.from + i) % 20011 - 10005;
    EXPECT_EQ(differ, 0) << "the song from sample " << song.from;
  }
}

}  // namespace
