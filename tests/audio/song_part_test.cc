// A song's part of a side as the program and the page's module cut and
// mix it: the samples played of a decoded file, the mix of its channels to
// stereo, and the WAV header before the side's samples.
#include "audio/song_part.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/wav_header.h"

namespace reelcalc {
namespace {

TEST(SongPart, PlayedPartOfADecodedFile) {
  const struct {
    std::int64_t decoded, rate, start, end, limit;
    std::int64_t skip, count;
  } cases[] = {
      {1000, 44100, 0, -1, -1, 0, 1000},             // a whole file
      {1000, 44100, 0, -1, 900, 0, 900},             // its last granule ends it sooner
      {100000, 44100, 75, 150, -1, 44100, 44100},    // a CUE track: one second from 0:01
      {50000, 44100, 75, 150, -1, 44100, 5900},      // its file ends within the span
      {100000, 44100, 75, -1, -1, 44100, 55900},     // the last track, to the file's end
      {40000, 44100, 75, -1, -1, 44100, 0},          // a span past the file's end
      {96000, 48000, 1, 2, -1, 640, 640},            // frames at another rate
      {100000, 44100, 75, -1, 90000, 44100, 45900},  // a span and a limit
  };
  for (const auto& c : cases) {
    const PlayedPart part = played_part(c.decoded, c.rate, c.start, c.end, c.limit);
    EXPECT_EQ(part.skip, c.skip) << c.decoded << " " << c.start << " " << c.end;
    EXPECT_EQ(part.count, c.count) << c.decoded << " " << c.start << " " << c.end;
  }
}

TEST(SongPart, ChannelsMixedToStereo) {
  using P = ChannelPlace;
  const float a = 0.414214f, h = 0.292893f;  // 1 and -3 dB over 1 + 2 at -3 dB
  const struct {
    std::vector<P> places;
    std::vector<float> left, right;
  } cases[] = {
      {{P::kOther}, {1}, {1}},
      {{P::kFrontLeft, P::kFrontRight}, {1, 0}, {0, 1}},
      {{P::kFrontRight, P::kFrontLeft}, {1, 0}, {0, 1}},  // two channels as they are
      {{P::kFrontLeft, P::kFrontRight, P::kFrontCenter, P::kLowFrequency, P::kSideLeft,
        P::kSideRight},
       {a, 0, h, 0, h, 0},
       {0, a, h, 0, 0, h}},
      {{P::kOther, P::kOther, P::kOther}, {0.5f, 0, 0.5f}, {0, 0.5f, 0}},
      {{P::kFrontLeft, P::kFrontRight, P::kBackCenter},
       {1 / 1.5f, 0, 0.5f / 1.5f},
       {0, 1 / 1.5f, 0.5f / 1.5f}},
  };
  for (const auto& c : cases) {
    const StereoWeights w = mix_weights(c.places);
    ASSERT_EQ(w.left.size(), c.places.size());
    for (std::size_t i = 0; i < c.places.size(); ++i) {
      EXPECT_NEAR(w.left[i], c.left[i], 1e-5) << c.places.size() << " channels, " << i;
      EXPECT_NEAR(w.right[i], c.right[i], 1e-5) << c.places.size() << " channels, " << i;
    }
  }
}

TEST(SongPart, WavHeaderOfTheSide) {
  const std::string h = wav_header(4000, 44100, 2);
  ASSERT_EQ(h.size(), 44u);
  const std::string expected(
      "RIFF\xC4\x0F\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00"
      "\x44\xAC\x00\x00\x10\xB1\x02\x00\x04\x00\x10\x00"
      "data\xA0\x0F\x00\x00",
      44);
  EXPECT_EQ(h, expected);
  EXPECT_EQ(wav_header(0, 48000, 3).substr(32, 4), std::string("\x06\x00\x18\x00", 4));
}

}  // namespace
}  // namespace reelcalc
