// The side's bytes do not hang on how many workers render it: with one
// (each song's true peak measured as it decodes, by the meter of its
// loudness) and with more (measured in pieces on all of them), FLAC and
// WAV, with the loudness matched and one level for the side, for short
// songs and for a long one of several pieces that passes full scale, and
// with songs lowered so far that their true peaks are not measured.
#include "audio/side_render.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "render/render_runs.h"

namespace reelcalc {
namespace {

using reelcalc_test::kRenderFixtures;
using reelcalc_test::ScratchDir;

const std::vector<const char*> kShortSongs = {"tones/tone.flac", "tones/tone.ogg",
                                              "tones/vbr-gapless.mp3", "tones/stereo.wav",
                                              "tones/tone.opus"};
// 40 s of a tone past full scale, and a short song after it.
const std::vector<const char*> kLongSong = {"hot/hot-tone.ogg", "tones/tone.flac"};

std::string render_with(unsigned threads, const RenderSettings& base, SideFormat format,
                        const ScratchDir& dir, const std::vector<const char*>& files) {
  std::vector<SideSong> songs;
  for (const char* file : files) {
    SideSong song;
    song.path = kRenderFixtures + "/" + file;
    song.title = file;
    song.listed_seconds = 2;
    songs.push_back(song);
  }
  RenderSettings settings = base;
  settings.threads = threads;
  const std::string name = dir.file("side");
  const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0);
  SideRendered rendered;
  std::string error;
  EXPECT_TRUE(render_side(songs, 1, 600, settings, format, fd, dir.path(), RenderEvents(),
                          &rendered, &error))
      << error;
  ::close(fd);
  return dir.read("side");
}

TEST(SideRender, TheSameBytesWhateverTheWorkers) {
  struct Case {
    const char* what;
    std::optional<double> loudness, peak;
  };
  const Case cases[] = {
      {"as decoded", {}, {}},
      {"--loudness=-16", -16.0, {}},
      // Lowered: true peaks left unmeasured, the songs' loud crests apart.
      {"--loudness=-30", -30.0, {}},
      {"--peak=-1", {}, -1.0},
      {"--loudness=-20 --peak=-3", -20.0, -3.0},
  };
  ScratchDir dir;
  for (const auto* files : {&kShortSongs, &kLongSong}) {
    for (const Case& c : cases) {
      for (SideFormat format : {SideFormat::kFlac, SideFormat::kWav}) {
        SCOPED_TRACE(std::string(files->front()) + " " + c.what +
                     (format == SideFormat::kFlac ? " FLAC" : " WAV"));
        RenderSettings settings;
        settings.rate = 8000;
        settings.loudness = c.loudness;
        settings.peak = c.peak;
        const std::string one = render_with(1, settings, format, dir, *files);
        ASSERT_GT(one.size(), 44u);
        EXPECT_TRUE(one == render_with(3, settings, format, dir, *files));
        EXPECT_TRUE(one == render_with(16, settings, format, dir, *files));
      }
    }
  }
}

}  // namespace
}  // namespace reelcalc
