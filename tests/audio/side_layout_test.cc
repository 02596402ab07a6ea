// The rules of a side's parts around its songs, which the page compiles
// too: what the window leaves, a title split for a player, the gain held
// under full scale, the tone's samples; and the dither jumped ahead, which
// lets a song's pieces be shaped apart.
#include "audio/side_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/sample_shaper.h"

namespace reelcalc {
namespace {

TEST(SideLayout, TapeLeftRoundsDown) {
  const struct {
    std::int64_t samples, max_samples, rate;
    const char* text;
  } cases[] = {
      {160513, 264600, 44100, "0:02 of tape left"},  // 2.36 s
      {264600, 264600, 44100, "0:00 of tape left"},
      {264599, 264600, 44100, "0:00 of tape left"},
      {0, 45 * 60 * 48000, 48000, "45:00 of tape left"},
      {8000 * 60 * 42 - 1, 8000 * 60 * 44, 8000, "2:00 of tape left"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tape_left_text(c.samples, c.max_samples, c.rate), c.text) << c.samples;
}

TEST(SideLayout, ArtistAndTitleSplitWhereTheTitleHasThatForm) {
  const struct {
    const char* text;
    bool split;
    const char* performer;
    const char* title;
  } cases[] = {
      {"Low Tide - Kingfisher", true, "Low Tide", "Kingfisher"},
      {"Mara Vell - Ashes - Live", true, "Mara Vell", "Ashes - Live"},
      {"Hidden Track", false, "", ""},
      {"Well-Known", false, "", ""},
      {" - Nobody", false, "", ""},
      {"Nobody - ", false, "", ""},
  };
  for (const auto& c : cases) {
    std::string performer, title;
    EXPECT_EQ(split_artist_title(c.text, &performer, &title), c.split) << c.text;
    EXPECT_EQ(performer, c.performer) << c.text;
    EXPECT_EQ(title, c.title) << c.text;
  }
}

// A song's gain never lets its largest sample, dithered, round to the
// integers' top (full scale); where it already fits, the gain stays.
TEST(SideLayout, GainHeldUnderFullScale) {
  for (int bits : {16, 24}) {
    const double full = static_cast<double>(std::int64_t{1} << (bits - 1));
    for (double peak : {1.5, 1.0, 0.9999, 0.5}) {
      for (double gain : {0.0, 6.0, -1.0}) {
        const double held = full_scale_gain_db(peak, gain, bits);
        EXPECT_LE(held, gain);
        const double largest = peak * std::pow(10.0, held / 20.0) * full;
        EXPECT_LE(largest + 1.0, full - 1.5 + 1e-9) << peak << " " << gain << " " << bits;
        if (peak * std::pow(10.0, gain / 20.0) * full + 2.5 <= full) {
          EXPECT_EQ(held, gain);
        }
        // Just enough: no more than a step below the top.
        if (held < gain) {
          EXPECT_GT(largest, full - 3.0);
        }
      }
    }
  }
  EXPECT_EQ(full_scale_gain_db(0.0, 4.0, 16), 4.0);
}

// A song's gain in the side: its own and the side's together, held under
// full scale, but never for a song whose integers pass unchanged.
TEST(SideLayout, SongGainInTheSide) {
  const struct {
    double own, side, sample_peak;
    bool exact;
    bool held;
  } cases[] = {
      {0, 0, 1.0, true, false},     // exact, unchanged: its integers fit
      {0, 0, 1.0, false, true},     // a float at full scale, dithered
      {-3, 3, 1.0, true, false},    // exact, the two gains cancelling
      {-6, 2, 0.9, false, false},   // well under full scale
      {0, 0.5, 0.99, true, true},   // the side's gain alone takes it past
      {-4, -2, 0.0, false, false},  // silence
  };
  for (const auto& c : cases) {
    bool held = !c.held;
    const double gain = song_side_gain_db(c.own, c.side, c.sample_peak, c.exact, 16, &held);
    EXPECT_EQ(held, c.held) << c.own << " " << c.side << " " << c.sample_peak;
    if (c.held) {
      EXPECT_EQ(gain, full_scale_gain_db(c.sample_peak, c.own + c.side, 16));
      EXPECT_LT(gain, c.own + c.side);
    } else {
      EXPECT_EQ(gain, c.own + c.side);
    }
  }
}

TEST(SideLayout, SongGainText) {
  const struct {
    bool measured;
    double loudness, sample_peak, gain;
    GainHeld held;
    double reached;
    const char* text;
  } cases[] = {
      {true, -23.14, 0.5, 7.14, GainHeld::kNo, 0, "-23.1 LUFS, gain +7.1 dB"},
      {true, -23.0, 0.9, 3.6, GainHeld::kCeiling, -19.4,
       "-23.0 LUFS, gain +3.6 dB, -19.4 LUFS, held under -1 dBTP"},
      {true, -HUGE_VAL, 0.0, 0.0, GainHeld::kNo, 0, "silent, gain +0.0 dB"},
      {false, 0, 1.4962, -3.52, GainHeld::kFullScale, 0,
       "peak +3.5 dBFS, gain -3.5 dB, held under full scale"},
      {true, -2.0, 1.5, -4.6, GainHeld::kFullScale, -6.6,
       "-2.0 LUFS, gain -4.6 dB, -6.6 LUFS, held under full scale"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(song_gain_text(c.measured, c.loudness, c.sample_peak, c.gain, c.held, c.reached),
              c.text);
}

TEST(SideLayout, PeakGainPutsTheHighestPeakAtTheTarget) {
  EXPECT_NEAR(side_peak_gain_db(0.5, -1.0), -1.0 + 20 * std::log10(2.0), 1e-12);
  EXPECT_NEAR(side_peak_gain_db(1.0, -3.0), -3.0, 1e-12);
  EXPECT_EQ(side_peak_gain_db(0.0, -1.0), 0.0);
}

TEST(SideLayout, GainedPeakScalesByTheSongsGain) {
  EXPECT_NEAR(gained_peak(0.5, 20 * std::log10(2.0)), 1.0, 1e-12);
  EXPECT_NEAR(gained_peak(0.8, -20.0), 0.08, 1e-12);
  EXPECT_EQ(gained_peak(0.7, 0.0), 0.7);
}

// Songs follow each other a gap apart; where a song's length is not yet
// known it is placed and the placing stops, as while it decodes.
TEST(SideLayout, SongsPlacedAGapApart) {
  struct Case {
    std::vector<std::int64_t> samples;  // -1: not known yet
    std::vector<std::int64_t> starts;
    std::int64_t end;
  };
  const Case cases[] = {
      {{}, {}, 100},
      {{50}, {100}, 150},
      {{50, 30, 20}, {100, 160, 200}, 220},
      {{50, -1, 20}, {100, 160}, 160},
      {{-1, 30}, {100}, 100},
      {{0, 0}, {100, 110}, 110},
  };
  for (const Case& c : cases) {
    std::vector<std::int64_t> starts;
    const std::int64_t end = place_songs(
        c.samples.size(), 100, 10,
        [&c](std::size_t i) {
          return c.samples[i] < 0 ? std::nullopt : std::optional(c.samples[i]);
        },
        [&starts](std::size_t i, std::int64_t start) {
          EXPECT_EQ(i, starts.size());
          starts.push_back(start);
        });
    EXPECT_EQ(starts, c.starts);
    EXPECT_EQ(end, c.end);
  }
}

// The tone's pieces join as if made at once, both channels alike.
TEST(SideLayout, TonePiecesJoin) {
  std::vector<std::int32_t> whole(2 * 1000), parts(2 * 1000);
  level_tone(1000, -18, 16, 44100, 0, 1000, whole.data());
  level_tone(1000, -18, 16, 44100, 0, 300, parts.data());
  level_tone(1000, -18, 16, 44100, 300, 700, parts.data() + 600);
  EXPECT_EQ(whole, parts);
  for (std::size_t i = 0; i < 1000; ++i) EXPECT_EQ(whole[2 * i], whole[2 * i + 1]);
  EXPECT_EQ(whole[0], 0);
}

// A tone at full scale keeps its crests within the largest sample, where
// rounding would take them one step past it.
TEST(SideLayout, ToneAtFullScaleStaysInRange) {
  for (const int bits : {16, 24}) {
    const std::int32_t top = (std::int32_t{1} << (bits - 1)) - 1;
    std::vector<std::int32_t> tone(2 * 8);
    level_tone(2000, 0, bits, 8000, 0, 8, tone.data());  // crests on samples
    EXPECT_EQ(tone[2], top) << bits;
    EXPECT_EQ(tone[6], -top) << bits;
    level_tone(1000, -0.01, bits, 8000, 0, 8, tone.data());
    for (const std::int32_t v : tone) EXPECT_LE(std::abs(v), top) << bits;
  }
}

// A piece shaped after skip() holds the samples the whole song shaped in
// turn holds there, however the song is cut.
TEST(SampleShaper, SkipMatchesShapingInTurn) {
  std::vector<float> in(20000);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(std::sin(i * 0.01) * 0.7);
  for (double gain : {1.0, 0.5}) {
    std::vector<std::int32_t> whole(in.size());
    SampleShaper in_turn(16, gain, false, 3);
    in_turn.shape(in.data(), in.size(), whole.data());
    for (std::size_t cut : {std::size_t{1}, std::size_t{4096}, std::size_t{12345}}) {
      std::vector<std::int32_t> piece(in.size() - cut);
      SampleShaper apart(16, gain, false, 3);
      apart.skip(cut);
      apart.shape(in.data() + cut, piece.size(), piece.data());
      EXPECT_TRUE(std::equal(piece.begin(), piece.end(), whole.begin() + cut)) << cut;
    }
  }
}

}  // namespace
}  // namespace reelcalc
