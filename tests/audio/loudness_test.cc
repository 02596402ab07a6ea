// A song's loudness figures: the gain that matches it never lets a true
// peak reach the ceiling, and its true peak measured in pieces on their
// own, each after the frames before it, is the one meter's over the whole
// song, to the bit.
#include "audio/loudness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace reelcalc {
namespace {

TEST(Loudness, GainToTheTargetBelowTheCeiling) {
  const struct {
    double integrated, peak_db, target, gain;
  } cases[] = {
      {-10, -3, -16, -6},      // louder than the target: lowered
      {-20, -10, -16, 4},      // quieter, room below the ceiling
      {-20, -4, -16, 2.95},    // quieter, held below -1 dBTP with the margin
      {-14, 0.5, -14, -1.55},  // at the target, but a true peak past the ceiling
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(loudness_gain_db(c.integrated, std::pow(10, c.peak_db / 20), c.target), c.gain,
                1e-9);
  }
  EXPECT_EQ(loudness_gain_db(-HUGE_VAL, 0.0, -16), 0.0);
}

// Noise with a tone at a quarter of the rate, its crests between the
// samples, which is where the true peak passes the sample peak; its
// loudest burst just before `boundary`, so that the oversampling filter
// shows its crest only once the frames after it are added.
std::vector<float> test_song(std::size_t frames, std::size_t boundary) {
  std::vector<float> samples(frames * 2);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < frames; ++i) {
    const double tone = std::sin(M_PI / 2 * static_cast<double>(i) + M_PI / 4);
    const bool burst = i + 4 >= boundary && i < boundary;
    for (int c = 0; c < 2; ++c) {
      state = state * 1664525u + 1013904223u;
      const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.2;
      samples[i * 2 + c] = static_cast<float>((burst ? 0.9 : 0.4) * tone + noise);
    }
  }
  return samples;
}

// The largest true peak of pieces of `piece` frames, each after up to
// `lead` frames before it.
double peak_in_pieces(const std::vector<float>& song, int rate, std::size_t piece,
                      std::size_t lead) {
  const std::size_t frames = song.size() / 2;
  double peak = 0.0;
  for (std::size_t from = 0; from < frames; from += piece) {
    LoudnessMeter meter(rate, false, true);
    const std::size_t before = std::min(from, lead);
    if (before > 0) meter.add(song.data() + (from - before) * 2, before);
    meter.add(song.data() + from * 2, std::min(piece, frames - from));
    peak = std::max(peak, meter.last_true_peak());
  }
  return peak;
}

TEST(Loudness, TruePeakInPiecesIsTheWholeSongs) {
  const struct {
    int rate;
    std::size_t frames, piece;
  } cases[] = {
      {44100, 200000, 65536},  // whole pieces and a short last one
      {44100, 131072, 4096},   // pieces of one FLAC block
      {48000, 100001, 33333},  // pieces of no round size
      {8000, 20000, 1000},     // pieces shorter than the lead
      {96000, 150000, 50000},  // oversampled less at high rates
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, pieces of " << c.piece);
    const std::vector<float> song = test_song(c.frames, c.piece);
    LoudnessMeter whole(c.rate, true, true);
    ASSERT_TRUE(whole.ok());
    whole.add(song.data(), c.frames);
    const double peak = whole.true_peak();
    EXPECT_GT(peak, 0.9) << "no crest between the samples";
    EXPECT_EQ(peak_in_pieces(song, c.rate, c.piece, kTruePeakLeadFrames), peak);
    // Without the frames before it, the piece after the boundary starts
    // its filter from silence and misses the crest.
    EXPECT_LT(peak_in_pieces(song, c.rate, c.piece, 0), peak);
  }
}

}  // namespace
}  // namespace reelcalc
