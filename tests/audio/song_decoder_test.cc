// The decoder's door: each fixture decoded whole beside what its headers
// state, a song whose frames change their channels mixed frame by frame,
// and the damage a decoding shows.
#include "audio/song_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/memory_env.h"
#include "render/render_runs.h"

namespace reelcalc {
namespace {

using reelcalc_test::fixtures;
using reelcalc_test::kRenderFixtures;

// Reads the whole song; the frames read, or -1 with *error.
std::int64_t decode_all(SongDecoder& decoder, std::string* error,
                        std::vector<float>* samples = nullptr) {
  std::vector<float> chunk(2 * 4096);
  std::int64_t total = 0;
  for (std::int64_t n; (n = decoder.read(chunk.data(), 4096, error)) != 0; total += n) {
    if (n < 0) return -1;
    if (samples) samples->insert(samples->end(), chunk.begin(), chunk.begin() + 2 * n);
  }
  return total;
}

TEST(SongDecoder, EachSoundFixturePlaysWhatItsHeadersState) {
  for (const auto& f : fixtures()) {
    if (std::string(f.file) == "side.cue") continue;
    SCOPED_TRACE(f.file);
    SongDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(kRenderFixtures + "/tones/" + f.file, SongSpan(), f.rate, &error))
        << error;
    EXPECT_EQ(decode_all(decoder, &error), f.samples) << error;
    const SongCounts counts = decoder.counts(2);
    EXPECT_EQ(counts.decoded, f.samples);
    EXPECT_EQ(counts.stated, f.samples);
    EXPECT_EQ(counts.errors, 0);
    EXPECT_EQ(song_damage(counts), "");
  }
}

// A Vorbis stream whose first page's granule position places its first
// 128 decoded samples before its start: they are not played, and the song
// ends where its last page says, as libvorbisfile (oggdec) plays it.
TEST(SongDecoder, AVorbisSongStartsWhereItsGranulePositionsSay) {
  const reelcalc_test::Samples oggdec =
      reelcalc_test::read_wav(kRenderFixtures + "/ogg/late-start.oggdec-ends.wav");
  ASSERT_EQ(oggdec.frames(), 2000);
  SongDecoder decoder;
  std::string error;
  ASSERT_TRUE(decoder.open(kRenderFixtures + "/ogg/late-start.ogg", SongSpan(), 8000, &error))
      << error;
  std::vector<float> samples;
  ASSERT_EQ(decode_all(decoder, &error, &samples), 11872) << error;
  EXPECT_EQ(song_damage(decoder.counts(2)), "");
  // Each frame's left channel against oggdec's mono sample: the first and
  // the last 1000, within what the two decoders' arithmetic differs by.
  double worst = 0;
  for (std::int64_t i = 0; i < 2000; ++i) {
    const std::int64_t frame = i < 1000 ? i : 11872 - 2000 + i;
    const double difference = samples[2 * frame] - oggdec.at(i, 0) / 32768.0;
    worst = std::max(worst, difference < 0 ? -difference : difference);
  }
  EXPECT_LT(worst, 4.0 / 32768) << "the song is not aligned with oggdec's decode";
}

// A span past any file's length: a count past every file's, never an
// overflow, and a song the decoder will not open.
TEST(SongDecoder, ASpanPastAnyFilesLengthIsRefused) {
  EXPECT_GT(samples_of_frames(std::int64_t{1} << 62, 384000), kMostSamples);
  EXPECT_EQ(samples_of_frames(kMostSpanFrames, 75), kMostSpanFrames);
  SongSpan span;
  span.is_track = true;
  span.end_frames = (std::int64_t{999999999999} * 60 + 59) * 75;
  SongDecoder decoder;
  std::string error;
  EXPECT_FALSE(decoder.open(kRenderFixtures + "/tones/tone.wav", span, 8000, &error));
  EXPECT_EQ(error, "the part of the file it plays reaches past the length any file can have");
  span.end_frames = -1;
  span.start_frames = 100 * 75;
  EXPECT_FALSE(decoder.open(kRenderFixtures + "/tones/tone.wav", span, 8000, &error));
  EXPECT_EQ(error,
            "the part of the file it plays starts at 1:40.000, past the file's end at 0:01.388");
}

// Every fixture read through an environment in memory plays the same
// samples as read from the system by name; only the file that was checked
// is decoded, and what is no plain file is never opened.
TEST(SongDecoder, ReadsTheCheckedFileThroughItsEnvironment) {
  for (const auto& f : fixtures()) {
    if (std::string(f.file) == "side.cue") continue;
    SCOPED_TRACE(f.file);
    const std::string path = kRenderFixtures + "/tones/" + f.file;
    MemoryEnv env;
    env.add_file(std::string("/") + f.file, reelcalc_test::read_file(path));
    SongDecoder by_name, in_memory;
    std::string error;
    ASSERT_TRUE(by_name.open(path, SongSpan(), f.rate, &error)) << error;
    ASSERT_TRUE(in_memory.open(env, std::string("/") + f.file, env.info(std::string("/") + f.file),
                               SongSpan(), f.rate, &error))
        << error;
    std::vector<float> expected, samples;
    ASSERT_EQ(decode_all(by_name, &error, &expected), f.samples) << error;
    ASSERT_EQ(decode_all(in_memory, &error, &samples), f.samples) << error;
    EXPECT_EQ(samples, expected);
    EXPECT_EQ(in_memory.counts(2).stated, f.samples);
  }
  MemoryEnv env;
  const std::string wav = reelcalc_test::read_file(kRenderFixtures + "/tones/tone.wav");
  env.add_file("/tone.wav", wav);
  const FileInfo checked = env.info("/tone.wav");
  env.add_file("/tone.wav", wav);  // another file put in its place since
  env.add_pipe("/pipe.wav");
  {
    SongDecoder decoder;
    std::string error;
    EXPECT_FALSE(decoder.open(env, "/tone.wav", checked, SongSpan(), 8000, &error));
    EXPECT_EQ(error, "the file was replaced after it was checked");
    EXPECT_FALSE(decoder.open(env, "/pipe.wav", FileInfo(), SongSpan(), 8000, &error));
    EXPECT_EQ(error, "not a plain file");
    EXPECT_FALSE(env.waited_on_pipe());
  }
  EXPECT_EQ(env.open_handles(), 0);
}

}  // namespace
}  // namespace reelcalc
