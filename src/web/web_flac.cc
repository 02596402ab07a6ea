// A side's FLAC file for the page's Record view, made as reelcalc-render
// makes it (audio/flac_side, over libFLAC's encoder, whose C sources
// third_party/ holds): the page opens a stream, feeds it the side's
// 16-bit samples in order, a pause as a count of frames, takes out the
// bytes as they are made, and at the end the header to write at the
// file's start, in the place rc_flac_header_size keeps for it.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/flac_side.h"

namespace {

// The page's FLAC files are 16-bit, as its WAV files are.
constexpr int kBits = 16;

struct PageFlac {
  explicit PageFlac(int rate, const reelcalc::FlacLabels& labels)
      : stream(rate, kBits, &labels), rate(rate) {}
  reelcalc::FlacSideStream stream;
  int rate;
  std::vector<std::int32_t> samples;
  std::string taken;   // the bytes rc_flac_bytes points at
  std::string header;  // the header rc_flac_finish made
  std::string error;   // why the last call failed
};

}  // namespace

extern "C" {

// A stream at rate, titled `title` (bytes), its CUESHEET of `tracks`
// tracks (the tone, where there is one, and each song). libFLAC starts
// with the first samples: a failure to start is rc_flac_add's.
EMSCRIPTEN_KEEPALIVE PageFlac* rc_flac_open(int rate, const char* title, int title_size,
                                            int tracks) {
  reelcalc::FlacLabels labels;
  labels.title.assign(title, static_cast<std::size_t>(title_size));
  labels.encoder = std::string("reelcalc page ") + REELCALC_VERSION;
  labels.tracks = static_cast<std::size_t>(tracks);
  return new PageFlac(rate, labels);
}

// The bytes of the header's place at the file's start.
EMSCRIPTEN_KEEPALIVE int rc_flac_header_size(const PageFlac* flac) {
  return static_cast<int>(flac->stream.header(nullptr).size());
}

// `frames` interleaved stereo 16-bit frames of the song (or tone) being
// written; 0 with the reason in rc_flac_error where they cannot be
// encoded.
EMSCRIPTEN_KEEPALIVE int rc_flac_add(PageFlac* flac, const std::int16_t* samples, int frames) {
  flac->samples.assign(samples, samples + 2 * static_cast<std::size_t>(frames));
  return flac->stream.add(flac->samples.data(), static_cast<std::size_t>(frames), &flac->error);
}

// The song being written ends.
EMSCRIPTEN_KEEPALIVE int rc_flac_cut(PageFlac* flac) { return flac->stream.cut(&flac->error); }

// A pause of `frames` frames of silence.
EMSCRIPTEN_KEEPALIVE int rc_flac_silence(PageFlac* flac, double frames) {
  return flac->stream.silence(static_cast<std::int64_t>(frames), &flac->error);
}

// The bytes made since the last call, for the page to write out: the
// pointer stays valid until the next call on this stream.
EMSCRIPTEN_KEEPALIVE const char* rc_flac_bytes(PageFlac* flac) {
  std::vector<std::uint8_t>& pending = flac->stream.pending();
  flac->taken.assign(pending.begin(), pending.end());
  pending.clear();
  return flac->taken.data();
}
EMSCRIPTEN_KEEPALIVE int rc_flac_bytes_size(const PageFlac* flac) {
  return static_cast<int>(flac->taken.size());
}

// The side ends: its last bytes wait in rc_flac_bytes, and its header,
// with the marks of the tracks (`tone` samples of tone, then `lead_in` of
// silence, then the songs from `starts`, `count` 64-bit floats), in
// rc_flac_header.
EMSCRIPTEN_KEEPALIVE int rc_flac_finish(PageFlac* flac, double tone, double lead_in,
                                        const double* starts, int count) {
  if (!flac->stream.finish(&flac->error)) return 0;
  std::vector<std::int64_t> song_starts(starts, starts + count);
  const std::vector<reelcalc::FlacTrackMark> marks = reelcalc::flac_track_marks(
      static_cast<std::int64_t>(tone), static_cast<std::int64_t>(lead_in), song_starts, flac->rate);
  flac->header = flac->stream.header(&marks);
  return 1;
}
EMSCRIPTEN_KEEPALIVE const char* rc_flac_header(const PageFlac* flac) {
  return flac->header.data();
}

EMSCRIPTEN_KEEPALIVE const char* rc_flac_error(const PageFlac* flac) { return flac->error.c_str(); }
EMSCRIPTEN_KEEPALIVE int rc_flac_error_size(const PageFlac* flac) {
  return static_cast<int>(flac->error.size());
}

EMSCRIPTEN_KEEPALIVE void rc_flac_close(PageFlac* flac) { delete flac; }

}  // extern "C"
