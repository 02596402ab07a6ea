// A song's loudness figures: the gain that matches it never lets a true
// peak reach the ceiling, its true peak measured in pieces on their own,
// each after the frames before it, is the one meter's over the whole song,
// to the bit, and the bound its largest sample puts on its true peak holds
// on the signals that come nearest it, so that a song whose true peak is
// left unmeasured gets the gain it would have had.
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

TEST(Loudness, TruePeakMayHoldOnlyWhereTheBoundReachesTheCeiling) {
  const struct {
    double integrated, sample_peak_db;
    int rate;
    double target;
    bool may_hold;
  } cases[] = {
      {-10, -1, 44100, -16, false},       // a loud song lowered: far under the ceiling
      {-20, -6, 44100, -16, true},        // a quiet one raised into the ceiling
      {-16, -7, 44100, -16, false},       // at the target, room for the crests
      {-16, -6, 44100, -16, true},        // at the target, crests could pass it
      {-16, -4, 96000, -16, true},        // oversampled twice: less room
      {-16, -2, 192000, -16, false},      // not oversampled: the sample peak
      {-16, -1, 192000, -16, true},       //   at the ceiling and its margin
      {-HUGE_VAL, 0, 44100, -16, false},  // silence gets 0 dB either way
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.integrated << " LUFS, " << c.sample_peak_db << " dBFS, " << c.rate << " Hz");
    EXPECT_EQ(
        true_peak_may_hold(c.integrated, std::pow(10, c.sample_peak_db / 20), c.rate, c.target),
        c.may_hold);
  }
  EXPECT_FALSE(true_peak_may_hold(-16, 0.0, 44100, -16));
}

// The largest true peak the meter finds in `samples` (both channels the
// same), and their largest sample.
double measured_true_peak(const std::vector<float>& mono, int rate, double* sample_peak) {
  std::vector<float> samples;
  *sample_peak = 0.0;
  for (float v : mono) {
    samples.insert(samples.end(), {v, v});
    *sample_peak = std::max(*sample_peak, static_cast<double>(std::fabs(v)));
  }
  LoudnessMeter meter(rate, false, true);
  meter.add(samples.data(), mono.size());
  return meter.true_peak();
}

// Signals whose values between the samples pass their samples most.
TEST(Loudness, TruePeakBoundHoldsOnHostileSignals) {
  // Around a midpoint, samples signed as the interpolating sinc's weights
  // there (+ next to it, then - and + by turns): the largest value any
  // signal of full-scale samples can have between two of its samples.
  std::vector<float> worst(64, 0.0f);
  for (int d = 0; d < 16; ++d) {
    worst[31 - d] = worst[32 + d] = d % 2 == 0 ? 1.0f : -1.0f;
  }
  std::vector<float> alternating(4096), square(4096), impulses(4096, 0.0f);
  for (std::size_t i = 0; i < 4096; ++i) {
    alternating[i] = i % 2 ? -1.0f : 1.0f;
    // A period of two and a half samples: at 0.8 of the Nyquist frequency.
    square[i] = (i * 4 / 5) % 2 ? -0.99f : 0.99f;
    if (i % 100 == 50) impulses[i] = i % 200 == 50 ? 1.0f : -0.5f;
  }
  const struct {
    const char* name;
    const std::vector<float>& samples;
  } signals[] = {
      {"worst", worst}, {"alternating", alternating}, {"square", square}, {"impulses", impulses}};
  for (int rate : {44100, 48000, 96000, 192000}) {
    for (const auto& signal : signals) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << signal.name);
      double sample_peak = 0.0;
      const double peak = measured_true_peak(signal.samples, rate, &sample_peak);
      EXPECT_LE(peak, true_peak_bound(sample_peak, rate));
      EXPECT_GE(peak, sample_peak);
    }
    // The worst signal comes within rounding of the bound: it is the
    // meter's own filter that the bound is taken from.
    double sample_peak = 0.0;
    const double peak = measured_true_peak(worst, rate, &sample_peak);
    EXPECT_GT(peak, true_peak_bound(sample_peak, rate) * (1 - 1e-4)) << rate << " Hz";
  }
}

// Songs at a range of levels and targets: wherever the true peak is left
// unmeasured, the gain without it is the gain with it, to the bit.
TEST(Loudness, GainWithoutTheTruePeakWhereItCannotHold) {
  const std::vector<float> song = test_song(96000, 50000);
  int skipped = 0, held = 0;
  for (double scale : {0.1, 0.3, 0.6, 1.0}) {
    std::vector<float> samples(song);
    float largest = 0.0f;
    for (float& v : samples) {
      v = static_cast<float>(v * scale);
      largest = std::max(largest, std::fabs(v));
    }
    LoudnessMeter meter(44100, true, true);
    meter.add(samples.data(), samples.size() / 2);
    const double integrated = meter.integrated(), peak = meter.true_peak();
    for (double target = -30; target <= 0; target += 0.25) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << ", target " << target);
      const double gain = loudness_gain_db(integrated, peak, target);
      if (true_peak_may_hold(integrated, largest, 44100, target)) {
        held += gain < target - integrated;
        continue;
      }
      ++skipped;
      EXPECT_EQ(loudness_gain_db(integrated, 0.0, target), gain);
    }
  }
  EXPECT_GT(skipped, 0);
  EXPECT_GT(held, 0);
}

}  // namespace
}  // namespace reelcalc
