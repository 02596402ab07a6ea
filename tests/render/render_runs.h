// What reelcalc-render's tests share: running the built programs, side
// playlists made from the fixtures by reelcalc-list and reelcalc as a user
// would make them, and the rendered files' samples read back by code of
// the tests' own (WAV) or by libFLAC's decoder, never by the audio layer.
#pragma once

#include <FLAC/stream_decoder.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace reelcalc_test {

const std::string kRenderFixtures = std::string(REELCALC_SOURCE_DIR) + "/tests/fixtures/render";

// The fixtures' tones with the samples each plays at its own rate (see
// tests/fixtures/render/README.md), in the order the lists below name them.
struct Fixture {
  const char* file;
  const char* title;     // the title reelcalc-list gives it
  std::int64_t samples;  // played
  int rate;
  bool lossless;  // decoded bit for bit
  // Its first sample is the tone's crest; an MP3 without a LAME tag starts
  // with the encoder's and the decoder's delay, silence that plays.
  bool crest_first = true;
};
inline const std::vector<Fixture>& fixtures() {
  static const std::vector<Fixture> all = {
      {"stereo.wav", "stereo", 9876, 8000, true},
      {"tone.wav", "tone", 11111, 8000, true},
      {"tone.flac", "Flac Tone", 10007, 8000, true},
      {"tone.ogg", "Vorbis Tone", 9001, 8000, false},
      {"tone.opus", "Opus Tone", 52800, 48000, false},
      {"cbr-gapless.mp3", "CBR Tone", 10500, 8000, false},
      {"vbr-gapless.mp3", "VBR Tone", 9500, 8000, false},
      // Without a LAME tag every frame plays, as reelcalc-list counts them.
      {"cbr-no-tag.mp3", "CBR No Tag", 17 * 576, 8000, false, false},
      {"vbr-no-xing.mp3", "VBR No Xing", 18 * 576, 8000, false, false},
      {"itunes-gapless.m4a", "AAC Tone", 12000, 8000, false},
      {"tone.oga", "Ogg Flac Tone", 10300, 8000, true},
      // The three tracks of side.cue over side.flac (32000 samples): at 0,
      // 1.4 s and 3 s, the last to the file's end.
      {"side.cue", "Track One", 11200, 8000, true},
      {"side.cue", "Track Two", 12800, 8000, true},
      {"side.cue", "Track Three", 8000, 8000, true},
  };
  return all;
}

inline void exec_render(const std::vector<std::string>& args) {
  exec_binary(REELCALC_RENDER_BINARY, args);
}

inline RunResult run_render(const std::string& dir, const std::vector<std::string>& args) {
  return run_child(dir, RunOptions{}, [&] { exec_render(args); });
}

inline RunResult run_list(const std::string& dir, const std::vector<std::string>& args) {
  return run_child(dir, RunOptions{}, [&] { exec_binary(REELCALC_LIST_BINARY, args); });
}

// Copies the fixtures into dir, the CUE sheet and its file beside the rest.
inline void copy_fixtures(const std::string& dir) {
  RunResult copied =
      run_shell(dir, "cp '" + kRenderFixtures + "'/tones/* '" + kRenderFixtures + "'/cue/* .");
  ASSERT_EQ(copied.status, 0) << copied.err;
}

// Interleaved stereo samples of a rendered side, and its format.
struct Samples {
  int rate = 0;
  int bits = 0;
  int channels = 0;
  std::vector<std::int32_t> data;  // interleaved
  std::int64_t frames() const {
    return channels ? static_cast<std::int64_t>(data.size()) / channels : 0;
  }
  std::int32_t at(std::int64_t frame, int channel) const {
    return data[frame * channels + channel];
  }
};

inline std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}

// The samples of a PCM WAV file; empty on anything else.
inline Samples read_wav(const std::string& path) {
  Samples s;
  const std::string b = read_file(path);
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return s;
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::string id = b.substr(at, 4);
    const std::size_t size = le(b, at + 4, 4);
    if (id == "fmt ") {
      s.channels = static_cast<int>(le(b, at + 10, 2));
      s.rate = static_cast<int>(le(b, at + 12, 4));
      s.bits = static_cast<int>(le(b, at + 22, 2));
    } else if (id == "data" && s.bits > 0) {
      const int width = s.bits / 8;
      const std::size_t end = std::min(b.size(), at + 8 + size);
      for (std::size_t p = at + 8; p + width <= end; p += width) {
        std::uint32_t v = le(b, p, width);
        const std::uint32_t sign = 1u << (s.bits - 1);
        s.data.push_back(static_cast<std::int32_t>((v ^ sign)) - static_cast<std::int32_t>(sign));
      }
    }
    at += 8 + size + (size & 1);
  }
  return s;
}

// The samples of a FLAC file, by libFLAC's decoder; empty when it fails.
inline Samples read_flac(const std::string& path) {
  struct Reader {
    Samples s;
    bool failed = false;
  } reader;
  FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
  FLAC__stream_decoder_set_md5_checking(decoder, true);
  auto on_write = [](const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                     const FLAC__int32* const buffer[], void* data) {
    auto* r = static_cast<Reader*>(data);
    r->s.channels = static_cast<int>(frame->header.channels);
    r->s.rate = static_cast<int>(frame->header.sample_rate);
    r->s.bits = static_cast<int>(frame->header.bits_per_sample);
    for (unsigned i = 0; i < frame->header.blocksize; ++i)
      for (unsigned c = 0; c < frame->header.channels; ++c) r->s.data.push_back(buffer[c][i]);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  };
  auto on_error = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
    static_cast<Reader*>(data)->failed = true;
  };
  bool ok = FLAC__stream_decoder_init_file(decoder, path.c_str(), on_write, nullptr, on_error,
                                           &reader) == FLAC__STREAM_DECODER_INIT_STATUS_OK &&
            FLAC__stream_decoder_process_until_end_of_stream(decoder);
  // finish() checks the MD5 of the samples against the one the file records.
  ok = FLAC__stream_decoder_finish(decoder) && ok;
  FLAC__stream_decoder_delete(decoder);
  if (!ok || reader.failed) return Samples();
  return reader.s;
}

// The names in dir, its run's streams left out.
inline std::vector<std::string> names_in(const std::string& dir) {
  RunResult listed = run_shell(dir, "ls -A");
  std::vector<std::string> names;
  std::string line;
  for (char c : listed.out) {
    if (c == '\n') {
      if (line.rfind(".std", 0) != 0) names.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return names;
}

}  // namespace reelcalc_test
