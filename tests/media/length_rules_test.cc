// The rules that pick a song's length from what its file tells, on plain
// values; the files themselves are in audio_file_test.cc.
#include "media/length_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace reelcalc {
namespace {

TEST(MustCountMpegFrames, OnlyACountBothReadersFoundIsTrusted) {
  struct Case {
    std::int64_t taglib, decoder;
    bool count;
  };
  const Case cases[] = {
      {37, 37, false},  // a Xing or Info header both read alike
      {0, 21, true},    // no header: the decoder's figure is a guess from the file's size
      {0, 0, true},    {37, 36, true},  // they disagree: count
      {0, -12, true},                   // the decoder's error code
      {37, -12, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(must_count_mpeg_frames(c.taglib, c.decoder), c.count) << c.taglib << " " << c.decoder;
}

TEST(ItunesGapless, ReadsDelayPaddingAndSamples) {
  struct Case {
    std::string text;
    bool ok;
    std::int64_t delay, padding, samples;
  };
  const Case cases[] = {
      {" 00000000 00000840 000001CA 0000000000046E00 00000000 00000000 00000000 00000000 "
       "00000000 00000000 00000000 00000000",
       true, 0x840, 0x1CA, 0x46E00},
      {"00000000 00000400 00000180 0000000000003E80", true, 1024, 384, 16000},  // four words
      {"0 400 180 3e80\n", true, 1024, 384, 16000},  // short and small hex, a line end
      {"\t0\t400  180\t 3E80 ", true, 1024, 384, 16000},
      {"00000000 00000400 00000180", false, 0, 0, 0},  // no sample count
      {"", false, 0, 0, 0},
      {"00000000 00000400 0000018G 0000000000003E80", false, 0, 0, 0},  // not hex
      {"00000000 0x400 00000180 0000000000003E80", false, 0, 0, 0},
      {"00000000 -400 00000180 0000000000003E80", false, 0, 0, 0},
      {"00000000 00000400 00000180 00000000000003E80", false, 0, 0, 0},  // 17 digits
      {"00000000 00000400 00000180 FFFFFFFFFFFFFFFF", false, 0, 0, 0},   // no song is that long
  };
  for (const Case& c : cases) {
    ItunesGapless gapless;
    ASSERT_EQ(read_itunes_gapless(c.text, &gapless), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(gapless.delay, c.delay) << c.text;
    EXPECT_EQ(gapless.padding, c.padding) << c.text;
    EXPECT_EQ(gapless.samples, c.samples) << c.text;
  }
}

TEST(ItunesGapless, PlayedSamplesMustFitTheStream) {
  const std::string text = " 00000000 00000400 00000180 0000000000003E80 00000000";  // 16000
  struct Case {
    std::string text;
    std::int64_t stream_ms, rate, played;
  };
  const Case cases[] = {
      {text, 2128, 8000, 16000},  // 1024 + 16000 samples: 2128 ms
      {text, 2176, 8000, 16000},  // the padding in the stream too
      {text, 2127, 8000, 16000},  // up to a millisecond lost to rounding down
      {text, 2126, 8000, 0},      // more than the stream holds: stale, the stream's length stands
      {text, 2000, 8000, 0},      // not even the delay fits
      {text, 0, 8000, 0},
      {text, 2128, 0, 0},
      {" 00000000 00000400 00000180 0000000000000000", 2128, 8000, 0},  // a count of none
      {"not gapless data", 2128, 8000, 0},
      {" 00000000 00000840 000001CA 0000000000046E00", 6630, 44100, 0x46E00},  // 2112 + 290304
  };
  for (const Case& c : cases) {
    EXPECT_EQ(itunes_played_samples(c.text, c.stream_ms, c.rate), c.played)
        << c.text << " in " << c.stream_ms << " ms at " << c.rate;
  }
}

TEST(OggFlacSamples, StreaminfoElseTheLastGranule) {
  EXPECT_EQ(ogg_flac_samples(16000, 16000), 16000);
  EXPECT_EQ(ogg_flac_samples(16000, 17000), 16000);  // the encoder's count wins
  EXPECT_EQ(ogg_flac_samples(0, 16000), 16000);      // streamed: no count in STREAMINFO
  EXPECT_EQ(ogg_flac_samples(0, -1), 0);             // a last page without a position
  EXPECT_EQ(ogg_flac_samples(0, 0), 0);
}

TEST(MillisecondsOfSamples, RoundedDown) {
  EXPECT_EQ(milliseconds_of_samples(16000, 8000), 2000);
  EXPECT_EQ(milliseconds_of_samples(16007, 8000), 2000);
  EXPECT_EQ(milliseconds_of_samples(16008, 8000), 2001);
  EXPECT_EQ(milliseconds_of_samples(13230000, 44100), 300000);
  EXPECT_EQ(milliseconds_of_samples(13231872, 44100), 300042);
  // Past what samples times 1000 would hold.
  EXPECT_EQ(milliseconds_of_samples(INT64_C(9000000000000000000), 1000000),
            INT64_C(9000000000000000));
  EXPECT_EQ(milliseconds_of_samples(5, 0), 0);
  EXPECT_EQ(milliseconds_of_samples(0, 8000), 0);
}

TEST(MillisecondsRoundedUp, ASongNeedsItsLastMillisecond) {
  const std::int64_t cases[][3] = {
      {16000, 8000, 2000},
      {16001, 8000, 2001},
      {16008, 8000, 2001},
      {16009, 8000, 2002},
      {2646018, 44100, 60001},  // 60.0004 s
      {2880020, 48000, 60001},
      {13230000, 44100, 300000},
      {1, 384000, 1},
      {INT64_C(9000000000000000001), 1000000, INT64_C(9000000000000001)},
      {5, 0, 0},
      {0, 8000, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(milliseconds_rounded_up(c[0], c[1]), c[2]) << c[0] << " at " << c[1];
}

// An Opus stream's first packet: "OpusHead", version, channels, then the
// pre-skip, little-endian.
TEST(OpusPreSkip, FromTheHeadPacket) {
  std::string head = std::string("OpusHead\x01\x01", 10) + std::string("\x38\x01", 2) +
                     std::string("\x44\xAC\x00\x00\x00\x00\x00", 7);
  EXPECT_EQ(opus_pre_skip(head), 312);
  EXPECT_EQ(opus_pre_skip(head.substr(0, 18)), -1);  // cut short
  EXPECT_EQ(opus_pre_skip("OpusTags" + head.substr(8)), -1);
  EXPECT_EQ(opus_pre_skip(""), -1);
}

TEST(OggPlayedSamples, TheLastGranuleLessTheFirstAndThePreSkip) {
  EXPECT_EQ(ogg_played_samples(0, 2646018, 0), 2646018);    // Vorbis
  EXPECT_EQ(ogg_played_samples(0, 2880332, 312), 2880020);  // Opus at 48 kHz
  EXPECT_EQ(ogg_played_samples(1000, 17000, 0), 16000);     // a stream cut from a longer one
  EXPECT_EQ(ogg_played_samples(0, 300, 312), 0);            // all of it skipped
  EXPECT_EQ(ogg_played_samples(-1, 16000, 0), 0);           // no position
  EXPECT_EQ(ogg_played_samples(0, -1, 0), 0);
  EXPECT_EQ(ogg_played_samples(0, INT64_C(1) << 62, 0), 0);  // no song is that long
}

}  // namespace
}  // namespace reelcalc
