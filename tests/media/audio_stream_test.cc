// Where a file's coded audio lies for a decoder fed its packets: a WAV
// file's PCM samples found through its chunks, read part by part as the
// reader asks, and the files left to a decoder of whole files.
#include "media/audio_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace reelcalc {
namespace {

void put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8 & 0xFF);
}
void put32(std::string& s, unsigned v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// A WAV file: a fmt chunk of `tag`, an odd LIST chunk, then `data_bytes` of
// data (its header saying `said` bytes where not negative).
std::string wav(unsigned tag, int channels, int bits, unsigned rate, unsigned data_bytes,
                long said = -1) {
  std::string fmt;
  put16(fmt, tag);
  put16(fmt, static_cast<unsigned>(channels));
  put32(fmt, rate);
  put32(fmt, rate * static_cast<unsigned>(channels * bits / 8));
  put16(fmt, static_cast<unsigned>(channels * bits / 8));
  put16(fmt, static_cast<unsigned>(bits));
  if (tag == 0xFFFE) {
    put16(fmt, 22);
    put16(fmt, static_cast<unsigned>(bits));
    put32(fmt, 3);
    put16(fmt, 1);  // the subformat's first two bytes: PCM
    fmt += std::string(14, '\0');
  }
  std::string body = "WAVEfmt ";
  put32(body, static_cast<unsigned>(fmt.size()));
  body += fmt + "LIST";
  put32(body, 3);
  body += "abc";
  body += '\0';
  body += "data";
  put32(body, said >= 0 ? static_cast<unsigned>(said) : data_bytes);
  body += std::string(data_bytes, '\x01');
  std::string file = "RIFF";
  put32(file, static_cast<unsigned>(body.size()));
  return file + body;
}

// The stream of a file, its parts read as the reader asks for them, a
// few dozen bytes at a time.
AudioStream stream_of(const std::string& name, const std::string& bytes) {
  FileParts file;
  file.size = static_cast<std::int64_t>(bytes.size());
  add_file_part(&file, 0, bytes.substr(0, 16));
  for (int reads = 0; reads < 20; ++reads) {
    const AudioStream stream = read_audio_stream(audio_kind_of(name), file);
    if (stream.status != AudioStream::Status::kNeedBytes) return stream;
    add_file_part(&file, stream.offset,
                  bytes.substr(stream.offset, std::min<std::int64_t>(stream.size, 48)));
  }
  return AudioStream{};
}

TEST(AudioStream, WavSamplesFoundThroughTheirChunks) {
  using C = AudioStream::Coding;
  const struct {
    std::string file;
    C coding;
    int channels;
    std::int64_t frames, frame_bytes, data_bytes;
  } cases[] = {
      {wav(1, 2, 16, 44100, 4000), C::kPcmS16, 2, 1000, 4, 4000},
      {wav(1, 1, 8, 8000, 999), C::kPcmU8, 1, 999, 1, 999},
      {wav(1, 2, 24, 48000, 6002), C::kPcmS24, 2, 1000, 6, 6002},  // a part of a frame left out
      {wav(3, 2, 32, 96000, 800), C::kPcmF32, 2, 100, 8, 800},
      {wav(0xFFFE, 2, 32, 44100, 800), C::kPcmS32, 2, 100, 8, 800},
  };
  for (const auto& c : cases) {
    const AudioStream s = stream_of("a.wav", c.file);
    ASSERT_EQ(s.status, AudioStream::Status::kFound) << c.channels << " " << c.frames;
    EXPECT_EQ(s.coding, c.coding);
    EXPECT_EQ(s.channels, c.channels);
    EXPECT_EQ(s.frames, c.frames);
    EXPECT_EQ(s.frame_bytes, c.frame_bytes);
    // The data chunk comes last.
    EXPECT_EQ(s.data_offset, static_cast<std::int64_t>(c.file.size()) - c.data_bytes);
    EXPECT_EQ(std::string(c.file, s.data_offset - 8, 4), "data");
  }
}

TEST(AudioStream, FilesLeftToADecoderOfWholeFiles) {
  const std::string cases[] = {
      wav(1, 6, 16, 44100, 1200),         // more channels than two: their places
      wav(1, 2, 16, 44100, 4000, 40000),  // a data chunk cut short
      wav(2, 2, 4, 44100, 4000),          // ADPCM
      wav(1, 2, 12, 44100, 3000),         // no whole bytes a sample
      "RIFF\x04\x00\x00\x00WAVE",         // no chunks
  };
  for (const std::string& file : cases) {
    EXPECT_EQ(stream_of("a.wav", file).status, AudioStream::Status::kNotReadHere) << file.size();
  }
  EXPECT_EQ(stream_of("a.flac", wav(1, 2, 16, 44100, 4000)).status,
            AudioStream::Status::kNotReadHere);
}

TEST(AudioStream, OggVorbisToldFromOtherCodecs) {
  auto ogg = [](const std::string& packet) {
    std::string page = "OggS";
    page += std::string(22, '\0');
    page += '\x01';
    page += static_cast<char>(packet.size());
    return page + packet;
  };
  EXPECT_EQ(stream_of("a.ogg", ogg(std::string("\x01vorbis", 7) + std::string(23, '\0'))).coding,
            AudioStream::Coding::kVorbis);
  EXPECT_EQ(stream_of("a.opus", ogg("OpusHead" + std::string(11, '\0'))).coding,
            AudioStream::Coding::kNone);
}

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(REELCALC_SOURCE_DIR) + "/tests/fixtures/render/" + name,
                   std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A FLAC file's frames walked in windows of `window` bytes, each walk
// starting where the frames found before end, as the page reads them.
std::vector<AudioPacket> walked(const std::string& file, std::int64_t from, std::size_t window) {
  std::vector<AudioPacket> frames;
  for (std::int64_t at = from; at < static_cast<std::int64_t>(file.size());) {
    const std::string part = file.substr(at, window);
    const bool at_end =
        at + static_cast<std::int64_t>(part.size()) >= static_cast<std::int64_t>(file.size());
    const std::vector<AudioPacket> found = flac_frames(part, at, at_end);
    if (found.empty()) break;
    frames.insert(frames.end(), found.begin(), found.end());
    at = found.back().offset + found.back().size;
  }
  return frames;
}

TEST(AudioStream, FlacFramesFromTheFirstToTheFilesEnd) {
  for (const char* name : {"tones/tone.flac", "cue/side.flac"}) {
    const std::string file = fixture(name);
    const AudioStream s = stream_of(name, file);
    ASSERT_EQ(s.status, AudioStream::Status::kFound) << name;
    EXPECT_EQ(s.coding, AudioStream::Coding::kFlac);
    EXPECT_EQ(s.rate, 8000);
    ASSERT_EQ(s.description.size(), 42u);
    EXPECT_EQ(s.description.substr(0, 5), "fLaC\x80");
    // The whole file at once, and in windows smaller than a frame's
    // neighbours, find the same frames, one after another to the end.
    const std::vector<AudioPacket> whole = walked(file, s.data_offset, file.size());
    ASSERT_FALSE(whole.empty()) << name;
    std::int64_t at = s.data_offset, samples = 0;
    for (const AudioPacket& frame : whole) {
      EXPECT_EQ(frame.offset, at);
      at += frame.size;
      samples += frame.frames;
    }
    EXPECT_EQ(at, static_cast<std::int64_t>(file.size())) << name;
    EXPECT_EQ(samples, s.frames) << name;
    const std::vector<AudioPacket> parts = walked(file, s.data_offset, 3000);
    ASSERT_EQ(parts.size(), whole.size()) << name;
    for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(parts[i].size, whole[i].size);
  }
}

TEST(AudioStream, FlacWalkStopsAtADamagedFrame) {
  const std::string file = fixture("tones/tone.flac");
  const AudioStream s = stream_of("a.flac", file);
  const std::vector<AudioPacket> whole = walked(file, s.data_offset, file.size());
  ASSERT_GE(whole.size(), 2u);
  std::string damaged = file;
  damaged[whole[1].offset + whole[1].size / 2] ^= 0x20;
  const std::vector<AudioPacket> frames = walked(damaged, s.data_offset, damaged.size());
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].size, whole[0].size);
  EXPECT_TRUE(flac_frames(file.substr(s.data_offset + 1), s.data_offset + 1, true).empty());
}

TEST(AudioStream, PacketsOfWholeFrames) {
  const AudioStream s = stream_of("a.wav", wav(1, 2, 16, 44100, 4000));
  const struct {
    std::int64_t first, most, offset, size, frames;
  } cases[] = {
      {0, 256, s.data_offset, 1024, 256},
      {900, 256, s.data_offset + 3600, 400, 100},  // the last, cut at the stream's end
      {999, 0, s.data_offset + 3996, 4, 1},        // at least a frame
      {1000, 256, 0, 0, 0},                        // past the end
      {-1, 256, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const AudioPacket p = stream_packet(s, c.first, c.most);
    EXPECT_EQ(p.offset, c.offset) << c.first;
    EXPECT_EQ(p.size, c.size) << c.first;
    EXPECT_EQ(p.frames, c.frames) << c.first;
  }
}

}  // namespace
}  // namespace reelcalc
