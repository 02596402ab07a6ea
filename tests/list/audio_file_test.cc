// The TagLib adapter on the checked-in fixtures, one of each format, and on
// WAV files of exact lengths that the test writes itself.
#include "list/audio_file.h"

#include <gtest/gtest.h>

#include <string>

#include "list/mpeg_length.h"
#include "support/list_program.h"

namespace reelcalc {
namespace {

using reelcalc_test::kAudio;
using reelcalc_test::ScratchDir;
using reelcalc_test::silent_wav;

TEST(ReadAudioFile, EveryFormatGivesTagsAndLength) {
  struct Case {
    const char* file;
    const char* artist;
    const char* title;
    std::int64_t min_ms, max_ms;  // lossy encoders pad a little
  };
  const Case cases[] = {
      {"mix/01-open-road.flac", "The Wayfarers", "Open Road", 2000, 2000},
      {"mix/02-kingfisher.mp3", "Low Tide", "Kingfisher", 2500, 2900},
      {"mix/03-ashes.ogg", "Mara Vell", "Ashes in the Rain", 1500, 1500},
      {"mix/04-night-train.opus", "The Wayfarers", "Night Train", 2500, 2500},
      {"mix/05-blue-moon.m4a", "Low Tide", "Blue Moon", 1500, 1900},
      {"mix/06-morning.wav", "Mara Vell", "Morning", 3000, 3000},  // RIFF INFO tags
      {"mix/bonus/07-hidden.flac", "", "Hidden Track", 1200, 1200},
      {"mix/bonus/08-untagged.wav", "", "", 1000, 1000},
      {"odd/star.flac", "", "*Starlight", 1000, 1000},
  };
  for (const Case& c : cases) {
    AudioFile file;
    std::string error;
    ASSERT_TRUE(read_audio_file(kAudio + "/" + c.file, &file, &error)) << c.file << ": " << error;
    EXPECT_EQ(file.artist, c.artist) << c.file;
    EXPECT_EQ(file.title, c.title) << c.file;
    EXPECT_GE(file.length_ms, c.min_ms) << c.file;
    EXPECT_LE(file.length_ms, c.max_ms) << c.file;
    // Every format here gives its exact length in samples, at 8 kHz (Opus
    // at 48 kHz, the rate its granules count), and the milliseconds are
    // those samples rounded up.
    ASSERT_GT(file.sample_rate, 0) << c.file;
    EXPECT_EQ(file.sample_rate,
              std::string(c.file).find(".opus") != std::string::npos ? 48000 : 8000)
        << c.file;
    EXPECT_EQ(file.length_ms, (file.sample_frames * 1000 + file.sample_rate - 1) / file.sample_rate)
        << c.file;
  }
}

// Files whose headers alone mistell their length, each against the sample
// count a decoder gives (ffmpeg and mpg123, see the fixtures' README).
TEST(ReadAudioFile, PlayedLengthsWhereTheHeadersMisjudge) {
  struct Case {
    const char* file;
    const char* artist;
    const char* title;
    std::int64_t samples;  // decoded, at 8 kHz
  };
  const Case cases[] = {
      // No Xing header: the first frame's bit rate made it 1.469 s.
      {"lengths/vbr-no-xing.mp3", "Low Tide", "Long Way Round", 21312},
      // The LAME tag's delay and padding: 2 s played by a player that honours
      // it, all 30 frames (2.16 s) by one that does not; the longer counts.
      {"lengths/lame-gapless.mp3", "Low Tide", "Seamless", 17280},
      // iTunSMPB: 2 s played with the gapless data, 2.128 s by the sample
      // table of the stream with the encoder's priming; the longer counts.
      {"lengths/itunes-gapless.m4a", "Mara Vell", "No Gap", 17024},
      // STREAMINFO without a count, which gave no length at all.
      {"lengths/ogg-flac.oga", "", "Deep Water", 16000},
      // CBR without a Xing header, whose estimate was right: counted all the same.
      {"mix/02-kingfisher.mp3", "Low Tide", "Kingfisher", 21312},
  };
  for (const Case& c : cases) {
    AudioFile file;
    std::string error;
    ASSERT_TRUE(read_audio_file(kAudio + "/" + c.file, &file, &error)) << c.file << ": " << error;
    EXPECT_EQ(file.artist, c.artist) << c.file;
    EXPECT_EQ(file.title, c.title) << c.file;
    EXPECT_EQ(file.sample_frames, c.samples) << c.file;
    EXPECT_EQ(file.sample_rate, 8000) << c.file;
    EXPECT_EQ(file.length_ms, (c.samples + 7) / 8) << c.file;
  }
}

// The decoder's door: a frame count the decoder does not find in the file
// is never taken, and whether it counts or reads the header, the LAME tag's
// delay and padding are left out.
TEST(ReadMpegLength, CountsUnlessTheHeaderCountIsFound) {
  struct Case {
    const char* file;
    std::int64_t header_frames;  // as TagLib would pass it
    std::int64_t samples;
    std::int64_t untrimmed;  // every frame in full
  };
  const Case cases[] = {
      {"lengths/lame-gapless.mp3", 30, 16000, 17280},  // its Info header's count
      {"lengths/lame-gapless.mp3", 0, 16000, 17280},   // counted
      {"lengths/lame-gapless.mp3", 29, 16000, 17280},  // a count the file does not hold
      {"lengths/vbr-no-xing.mp3", 0, 21312, 21312},
      {"lengths/vbr-no-xing.mp3", 20, 21312, 21312},  // about what the decoder guesses: counted
  };
  for (const Case& c : cases) {
    MpegLength length;
    std::string error;
    ASSERT_TRUE(read_mpeg_length(kAudio + "/" + c.file, c.header_frames, &length, &error))
        << c.file << ": " << error;
    EXPECT_EQ(length.samples, c.samples) << c.file << " " << c.header_frames;
    EXPECT_EQ(length.untrimmed, c.untrimmed) << c.file << " " << c.header_frames;
    EXPECT_EQ(length.rate, 8000) << c.file;
  }
  for (const char* file : {"odd/broken.mp3", "mix/notes.txt", "mix/nothing.mp3"}) {
    MpegLength length;
    std::string error;
    EXPECT_FALSE(read_mpeg_length(kAudio + "/" + file, 0, &length, &error)) << file;
    EXPECT_EQ(error, "the file gives no playing time") << file;
  }
}

TEST(ReadAudioFile, ExactLengthsOfWrittenWavs) {
  ScratchDir dir;
  const std::pair<std::uint32_t, std::int64_t> cases[] = {
      {16000, 2000},  // 2 s at 8 kHz
      {16008, 2001},  // a millisecond past: the list will round it up to 3 s
      {16001, 2001},  // the sample past 2 s needs a millisecond more
      {16800, 2100}, {8, 1}, {1, 1},
  };
  for (const auto& [samples, ms] : cases) {
    dir.write("exact.wav", silent_wav(8000, samples));
    AudioFile file;
    std::string error;
    ASSERT_TRUE(read_audio_file(dir.file("exact.wav"), &file, &error)) << samples << ": " << error;
    EXPECT_EQ(file.length_ms, ms) << samples << " samples";
    EXPECT_EQ(file.sample_frames, samples);
    EXPECT_EQ(file.sample_rate, 8000);
    EXPECT_EQ(file.title, "");
  }
}

TEST(ReadAudioFile, Failures) {
  ScratchDir dir;
  dir.write("short.wav", silent_wav(8000, 0));
  dir.write("text.flac", "not a flac file\n");
  const std::pair<std::string, const char*> cases[] = {
      {kAudio + "/mix/nothing.flac", "No such file or directory"},
      {kAudio + "/mix", "Is a directory"},
      {kAudio + "/mix/notes.txt", "not a kind of audio file this program reads"},
      {kAudio + "/odd/broken.mp3", "the file gives no playing time"},
      {kAudio + "/odd/empty.wav", "the file gives no playing time"},
      {dir.file("short.wav"), "the file gives no playing time"},
      {dir.file("text.flac"), "cannot be read as audio"},
      {"/dev/null", "not a regular file"},
  };
  for (const auto& [path, reason] : cases) {
    AudioFile file;
    std::string error;
    EXPECT_FALSE(read_audio_file(path, &file, &error)) << path;
    EXPECT_EQ(error, reason) << path;
  }
}

TEST(HasAudioExtension, FormatsTheLibraryReads) {
  for (const char* name : {"a.flac", "a.FLAC", "b.mp3", "c.ogg", "d.opus", "e.m4a", "f.wav",
                           "g.aiff", "h.wv", "i.ape", "dir.x/j.Mp3", "k.oga", "l.aif"})
    EXPECT_TRUE(has_audio_extension(name)) << name;
  for (const char* name : {"notes.txt", "cover.jpg", "list.m3u", "side.cue", "flac", ".flac",
                           "dir.flac/readme", "a.flac.bak", ""})
    EXPECT_FALSE(has_audio_extension(name)) << name;
}

}  // namespace
}  // namespace reelcalc

namespace reelcalc {
namespace {

// 2,646,018 samples at 44.1 kHz (60.0004 s) in each format, against the
// count its decoder gives (ffmpeg -f s16le, see the fixtures' README): a
// length already rounded down to milliseconds would make it 1:00.
TEST(ReadAudioFile, AMinuteAndAMillisecondFractionInEveryFormat) {
  struct Case {
    const char* file;
    std::int64_t samples, rate;
  };
  const Case cases[] = {
      {"minute/minute.flac", 2646018, 44100},
      {"minute/minute.ogg", 2646018, 44100},   // the last granule position
      {"minute/minute.opus", 2880020, 48000},  // the same less the pre-skip, at 48 kHz
      {"minute/minute.m4a", 2646018, 44100},   // ALAC: the sample table
  };
  for (const Case& c : cases) {
    AudioFile file;
    std::string error;
    ASSERT_TRUE(read_audio_file(kAudio + "/" + c.file, &file, &error)) << c.file << ": " << error;
    EXPECT_EQ(file.sample_frames, c.samples) << c.file;
    EXPECT_EQ(file.sample_rate, c.rate) << c.file;
    EXPECT_EQ(file.length_ms, 60001) << c.file;
    EXPECT_EQ(file.title, "Minute") << c.file;
  }
}

}  // namespace
}  // namespace reelcalc
