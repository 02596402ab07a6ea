// The side's bytes do not hang on how many workers render it: with one or
// a few (each song's true peak measured as it decodes) and with more than
// twice the songs (measured in pieces on the idle ones), FLAC and WAV,
// with the loudness matched and one level for the side.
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

std::string render_with(unsigned threads, const RenderSettings& base, SideFormat format,
                        const ScratchDir& dir) {
  std::vector<SideSong> songs;
  for (const char* file : {"tone.flac", "tone.ogg", "vbr-gapless.mp3", "stereo.wav", "tone.opus"}) {
    SideSong song;
    song.path = kRenderFixtures + "/tones/" + file;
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
      {"--peak=-1", {}, -1.0},
      {"--loudness=-20 --peak=-3", -20.0, -3.0},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    for (SideFormat format : {SideFormat::kFlac, SideFormat::kWav}) {
      SCOPED_TRACE(std::string(c.what) + (format == SideFormat::kFlac ? " FLAC" : " WAV"));
      RenderSettings settings;
      settings.rate = 8000;
      settings.loudness = c.loudness;
      settings.peak = c.peak;
      const std::string one = render_with(1, settings, format, dir);
      ASSERT_GT(one.size(), 44u);
      EXPECT_TRUE(one == render_with(3, settings, format, dir));
      EXPECT_TRUE(one == render_with(16, settings, format, dir));
    }
  }
}

}  // namespace
}  // namespace reelcalc
