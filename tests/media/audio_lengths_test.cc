// What the media layer reads from whole files' bytes beyond the length a
// list gives: the samples a decoder that honours a LAME tag plays, what a
// WAV file cut short should hold, and a chain of Ogg streams.
#include "media/audio_lengths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace reelcalc {
namespace {

const std::string kTones = std::string(REELCALC_SOURCE_DIR) + "/tests/fixtures/render/";

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The file's length, its parts read as the reader asks for them.
AudioLength length_of(const std::string& name, const std::string& file) {
  auto read = [&](std::int64_t offset, std::int64_t size, std::string* bytes) {
    if (offset < 0 || size < 0 || static_cast<std::size_t>(offset + size) > file.size())
      return false;
    *bytes = file.substr(offset, size);
    return true;
  };
  return read_audio_length(audio_kind_of(name), static_cast<std::int64_t>(file.size()), read);
}

TEST(AudioLengths, WhatADecoderPlaysBesideWhatAListGives) {
  const struct {
    const char* file;
    std::int64_t samples;  // listed: every frame
    std::int64_t played;   // the LAME tag's delay and padding left out
    std::int64_t rate;
  } cases[] = {
      {"tones/cbr-gapless.mp3", 21 * 576, 10500, 8000},
      {"tones/vbr-gapless.mp3", 19 * 576, 9500, 8000},
      {"tones/cbr-no-tag.mp3", 17 * 576, 17 * 576, 8000},
      {"tones/tone.flac", 10007, 10007, 8000},
      {"tones/tone.wav", 11111, 11111, 8000},
      {"tones/tone.opus", 52800, 52800, 48000},
      {"ogg/late-start.ogg", 11872, 11872, 8000},
  };
  for (const auto& c : cases) {
    const AudioLength length = length_of(c.file, read_bytes(kTones + c.file));
    ASSERT_EQ(length.status, AudioLength::Status::kFound) << c.file;
    EXPECT_EQ(length.samples, c.samples) << c.file;
    EXPECT_EQ(length.played, c.played) << c.file;
    EXPECT_EQ(length.rate, c.rate) << c.file;
    EXPECT_FALSE(length.chained) << c.file;
  }
}

TEST(AudioLengths, AWavCutShortStatesWhatItHeld) {
  const std::string wav = read_bytes(kTones + "tones/tone.wav");
  AudioLength cut = length_of("a.wav", wav.substr(0, 44 + 2 * 8000));
  EXPECT_EQ(cut.status, AudioLength::Status::kNoPlayingTime);
  EXPECT_EQ(cut.played, 11111);
  EXPECT_EQ(cut.rate, 8000);
  // A writer that did not know the size: the RIFF header's does not agree.
  std::string streamed = wav.substr(0, 44 + 2 * 8000);
  streamed.replace(4, 4, std::string(4, '\xFF'));
  cut = length_of("a.wav", streamed);
  EXPECT_EQ(cut.status, AudioLength::Status::kNoPlayingTime);
  EXPECT_EQ(cut.played, 0);
}

// An Ogg file cut inside a page, even inside the last page's header, gives
// no length to list, and states at most what it held, so that a decode of
// what is left is found short; a tag appended after the last whole page is
// no cut.
TEST(AudioLengths, AnOggFileCutShortIsToldApart) {
  for (const char* name :
       {"tones/tone.ogg", "tones/tone.opus", "tones/tone.oga", "ogg/late-start.ogg"}) {
    SCOPED_TRACE(name);
    const std::string whole = read_bytes(kTones + name);
    const AudioLength full = length_of(name, whole);
    ASSERT_EQ(full.status, AudioLength::Status::kFound);
    const AudioLength tagged = length_of(name, whole + "TAG" + std::string(125, ' '));
    EXPECT_EQ(tagged.status, AudioLength::Status::kFound);
    EXPECT_EQ(tagged.played, full.played);
    for (std::size_t cut_by : {1, 10, 30, 200}) {
      SCOPED_TRACE(cut_by);
      const AudioLength cut = length_of(name, whole.substr(0, whole.size() - cut_by));
      EXPECT_EQ(cut.status, AudioLength::Status::kNoPlayingTime);
      EXPECT_LE(cut.played, full.played);
    }
  }
}

TEST(AudioLengths, AChainOfOggStreamsIsToldApart) {
  const AudioLength chained = length_of("a.ogg", read_bytes(kTones + "ogg/chained.ogg"));
  EXPECT_TRUE(chained.chained);
}

// What the fit check before decoding takes from a whole file's headers:
// what a decoder plays; nothing for MP4 (its priming is the decoder's),
// a chain of Ogg streams, a file cut short or a kind not read here.
TEST(AudioLengths, WhatTheHeadersStateBeforeDecoding) {
  const struct {
    const char* file;
    bool cut;  // the file cut short
    std::int64_t samples, rate;
  } cases[] = {
      {"tones/cbr-gapless.mp3", false, 10500, 8000},
      {"tones/tone.flac", false, 10007, 8000},
      {"tones/tone.opus", false, 52800, 48000},
      {"tones/itunes-gapless.m4a", false, -1, 0},
      {"ogg/chained.ogg", false, -1, 0},
      {"tones/tone.wav", true, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const AudioKind kind = audio_kind_of(c.file);
    std::string bytes = read_bytes(kTones + c.file);
    if (c.cut) bytes.resize(bytes.size() - 2 * 8000);
    const StatedLength stated =
        states_played_samples(kind) ? stated_length(length_of(c.file, bytes)) : StatedLength();
    EXPECT_EQ(stated.samples, c.samples);
    EXPECT_EQ(stated.rate, c.rate);
  }
  EXPECT_FALSE(states_played_samples(audio_kind_of("a.mpc")));
  EXPECT_FALSE(states_played_samples(audio_kind_of("a.txt")));
}

// Musepack SV7 or SV8 where TagLib starts to read the stream: after the
// first ID3v2 tag, whose syncsafe size counts neither its header nor the
// footer a flag adds.
TEST(AudioLengths, AMusepackStreamOpensAfterOneId3v2Tag) {
  const std::string tag = std::string("ID3\x04\x00\x00\x00\x00\x01\x02", 10) +
                          std::string(130, 't');  // 1 << 7 | 2 bytes after the header
  const std::string footed = std::string("ID3\x04\x00\x10\x00\x00\x00\x05", 10) +
                             std::string(15, 't');  // 5, and a footer of 10
  const struct {
    std::string file;
    bool musepack;
  } cases[] = {
      {"MP+\x07" + std::string(40, 'a'), true},
      {"MPCKSH" + std::string(40, 'a'), true},
      {"MP+", true},
      {"MPC", false},
      {"MPCX", false},
      {"junk" + std::string(40, 'a'), false},
      {"", false},
      {tag + "MP+\x07" + std::string(40, 'a'), true},
      {tag + "MPCK", true},
      {tag.substr(0, 139) + "MP+\x07", false},
      {footed + "MPCK", true},
      {footed.substr(0, 15) + "MPCK", false},
      // TagLib reads a second tag as the stream
      {tag + tag + "MPCK", false},
      {tag.substr(0, 100), false},
      // a version of 0xFF opens no tag
      {"ID3\xFF" + tag.substr(4) + "MPCK", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 12));
    auto read = [&](std::int64_t offset, std::int64_t size, std::string* bytes) {
      if (offset < 0 || size < 0 || static_cast<std::size_t>(offset + size) > c.file.size())
        return false;
      *bytes = c.file.substr(offset, size);
      return true;
    };
    EXPECT_EQ(starts_musepack_stream(static_cast<std::int64_t>(c.file.size()), read), c.musepack);
  }
}

}  // namespace
}  // namespace reelcalc
