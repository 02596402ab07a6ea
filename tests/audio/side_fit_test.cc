// The fit check before the work: each fixture's length from its headers
// against the samples its decode plays (the fixtures' own table), the
// bounds where no header tells, and what it refuses at once.
#include "audio/side_fit.h"

#include <gtest/gtest.h>

#include "render/render_runs.h"

namespace reelcalc {
namespace {

SideSong listed(std::int64_t seconds, const std::string& path = "") {
  SideSong song;
  song.listed_seconds = seconds;
  song.path = path;
  song.title = "Song";
  return song;
}

SideSong track(std::int64_t start_frames, std::int64_t end_frames, std::int64_t seconds,
               const std::string& path = "") {
  SideSong song = listed(seconds, path);
  song.span.is_track = true;
  song.span.start_frames = start_frames;
  song.span.end_frames = end_frames;
  return song;
}

// Every whole file of the fixtures but the M4A is known exactly, at its
// own rate and resampled to the nearest sample, as the decoder plays it.
TEST(SideFit, StatedLengthsAreTheDecodedOnes) {
  for (const reelcalc_test::Fixture& fixture : reelcalc_test::fixtures()) {
    if (std::string(fixture.file) == "side.cue") continue;
    SCOPED_TRACE(fixture.file);
    const std::string path = reelcalc_test::kRenderFixtures + "/tones/" + fixture.file;
    const SongLength own = song_length_before_decoding(listed(2, path), fixture.rate);
    if (std::string(fixture.file) == "itunes-gapless.m4a") {
      EXPECT_FALSE(own.exact);
      EXPECT_EQ(own.samples, fixture.rate);
      continue;
    }
    EXPECT_TRUE(own.exact);
    EXPECT_EQ(own.samples, fixture.samples);
    const SongLength resampled = song_length_before_decoding(listed(2, path), 44100);
    EXPECT_EQ(resampled.samples, samples_at_rate(fixture.samples, fixture.rate, 44100));
  }
}

TEST(SideFit, BoundsWhereNoHeaderTells) {
  const std::string flac = reelcalc_test::kRenderFixtures + "/cue/side.flac";
  const struct {
    SideSong song;
    std::int64_t samples;
  } cases[] = {
      // A song listed as 0:01 may play a sample; one listed as 0:03 more
      // than 2 s; a file that is no audio tells nothing.
      {listed(1, "missing.flac"), 0},
      {listed(3, "missing.flac"), 2 * 8000},
      // A CUE track's span, 150 frames of 1/75 s, less a sample; one to its
      // file's end by its listed time.
      {track(75, 225, 2, flac), 16000 - 1},
      {track(300, -1, 5, flac), 4 * 8000},
  };
  for (const auto& c : cases) {
    const SongLength length = song_length_before_decoding(c.song, 8000);
    EXPECT_FALSE(length.exact) << c.samples;
    EXPECT_EQ(length.samples, c.samples);
  }
}

TEST(SideFit, Refusals) {
  const auto flac = SideFormat::kFlac, wav = SideFormat::kWav;
  const std::vector<SideSong> two = {listed(2), listed(2)};
  const SongLength bound{8000, false}, tone{11111, true}, flac_tone{10007, true};
  SideParts lead_in;
  lead_in.lead_in_ms = 500;
  SideParts all = lead_in;
  all.tone_ms = 1000;
  all.lead_out_ms = 1000;
  // A pause of a year in a window of 0:12.
  EXPECT_EQ(side_fit_refusal(two, {bound, bound}, 366 * 24 * 3600, {}, 12, 8000, 16, flac),
            "the side plays at least 527040:02.000 (its songs as listed and the pauses), past its "
            "0:12");
  EXPECT_EQ(side_fit_refusal(two, {bound, bound}, 0, all, 2, 8000, 16, flac),
            "the side plays at least 0:04.500 (its songs as listed, the pauses, the tone, the "
            "lead-in and the lead-out), past its 0:02");
  // Known exactly: as the refusal after decoding reads, naming the songs
  // longer than listed, or the lead-in; at the window's edge, a sample a
  // song of room.
  const std::vector<SideSong> short_listed = {listed(1), listed(1)};
  EXPECT_EQ(
      side_fit_refusal(short_listed, {tone, flac_tone}, 1, {}, 3, 8000, 16, flac),
      "the side plays 0:03.640, past its 0:03 by 0:00.640: longer than listed: song 1, Song plays "
      "0:01.389, listed as 0:01; song 2, Song plays 0:01.251, listed as 0:01");
  EXPECT_EQ(side_fit_refusal(two, {tone, flac_tone}, 1, lead_in, 4, 8000, 16, flac),
            "the side plays 0:04.140, past its 0:04 by 0:00.140: the lead-in takes it past the "
            "window");
  const SongLength edge{8000 * 4 - 11111 + 2, true};
  EXPECT_EQ(side_fit_refusal(two, {tone, edge}, 0, {}, 4, 8000, 16, flac), "");
  // Listed longer than they may play: left to the exact check.
  EXPECT_EQ(side_fit_refusal({listed(7), listed(6)}, {{6 * 8000, false}, {5 * 8000, false}}, 0, {},
                             11, 8000, 16, flac),
            "");
  // A WAV file holds 4 GiB: an hour at 384 kHz and 24 bits does not fit
  // it; at 16 bits and 44.1 kHz, six hours do.
  EXPECT_EQ(
      side_fit_refusal({listed(3601)}, {{3600 * 384000, false}}, 0, {}, 3600, 384000, 24, wav),
      "the side takes at least 7.7 GiB at 384000 Hz and 24 bits, past the 4 GiB a WAV file "
      "holds (a FLAC file holds it)");
  EXPECT_EQ(
      side_fit_refusal({listed(3601)}, {{3600 * 384000, false}}, 0, {}, 3600, 384000, 24, flac),
      "");
  EXPECT_EQ(side_fit_refusal({listed(6 * 3600)}, {{6 * 3600 * 44100, true}}, 0, {}, 6 * 3600, 44100,
                             16, wav),
            "");
}

}  // namespace
}  // namespace reelcalc
