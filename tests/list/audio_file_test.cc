// The TagLib adapter on the checked-in fixtures, one of each format, and on
// WAV files of exact lengths that the test writes itself.
#include "list/audio_file.h"

#include <gtest/gtest.h>

#include <string>

#include "list_test_util.h"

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
    // Lossless formats give their exact length in samples, at 8 kHz here.
    if (file.sample_rate > 0) {
      EXPECT_EQ(file.sample_rate, 8000) << c.file;
      EXPECT_EQ(file.sample_frames * 1000, file.length_ms * 8000) << c.file;
    }
  }
}

TEST(ReadAudioFile, ExactLengthsOfWrittenWavs) {
  ScratchDir dir;
  const std::pair<std::uint32_t, std::int64_t> cases[] = {
      {16000, 2000},  // 2 s at 8 kHz
      {16008, 2001},  // a millisecond past: the list will round it up to 3 s
      {16001, 2000},  // milliseconds lose the sample past 2 s, the sample count keeps it
      {16800, 2100}, {8, 1}, {1, 0},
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
