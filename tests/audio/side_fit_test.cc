// The fit check before the work: the least a side plays, from its
// playlist, against a plain sum; what it refuses at once and what it
// leaves to the exact check.
#include "audio/side_fit.h"

#include <gtest/gtest.h>

namespace reelcalc {
namespace {

SideSong listed(std::int64_t seconds) {
  SideSong song;
  song.listed_seconds = seconds;
  return song;
}

SideSong track(std::int64_t start_frames, std::int64_t end_frames, std::int64_t seconds) {
  SideSong song = listed(seconds);
  song.span.is_track = true;
  song.span.start_frames = start_frames;
  song.span.end_frames = end_frames;
  return song;
}

TEST(SideFit, LeastSamples) {
  const struct {
    std::vector<SideSong> songs;
    std::int64_t gap, least;
  } cases[] = {
      {{listed(2)}, 0, 8000},
      // A song listed as 0:01 may play a sample; a pause only between two.
      {{listed(1), listed(0)}, 3, 3 * 8000},
      {{listed(2), listed(2), listed(2)}, 1, 3 * 8000 + 2 * 8000},
      // A CUE track's span, 150 frames of 1/75 s, less a sample; one to its
      // file's end by its listed time.
      {{track(75, 225, 2), track(300, -1, 5)}, 0, 16000 - 1 + 4 * 8000},
  };
  for (const auto& c : cases) EXPECT_EQ(least_songs_samples(c.songs, c.gap, 8000), c.least);
}

TEST(SideFit, Refusals) {
  const auto flac = SideFormat::kFlac, wav = SideFormat::kWav;
  // A pause of a year in a window of 0:12.
  EXPECT_EQ(side_fit_refusal({listed(2), listed(2)}, 366 * 24 * 3600, 0, 12, 44100, 16, flac),
            "the side plays at least 527040:02.000 (its songs as listed, the pauses and the "
            "lead-in), past its 0:12");
  // At the window's edge, and songs listed longer than they may play:
  // left to the exact check; the lead-in counts.
  EXPECT_EQ(side_fit_refusal({listed(7), listed(6)}, 0, 0, 11, 44100, 16, flac), "");
  EXPECT_NE(side_fit_refusal({listed(7), listed(6)}, 0, 44101, 12, 44100, 16, flac), "");
  // A WAV file holds 4 GiB: an hour at 384 kHz and 24 bits does not fit
  // it; at 16 bits and 44.1 kHz, six hours do.
  EXPECT_EQ(side_fit_refusal({listed(3601)}, 0, 0, 3600, 384000, 24, wav),
            "the side takes at least 7.7 GiB at 384000 Hz and 24 bits, past the 4 GiB a WAV file "
            "holds (a FLAC file holds it)");
  EXPECT_EQ(side_fit_refusal({listed(3601)}, 0, 0, 3600, 384000, 24, flac), "");
  EXPECT_EQ(side_fit_refusal({listed(6 * 3600)}, 0, 0, 6 * 3600, 44100, 16, wav), "");
}

}  // namespace
}  // namespace reelcalc
