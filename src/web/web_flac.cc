// A side's FLAC file for the page's Record view, made as reelcalc-render
// makes it (audio/flac_side, over libFLAC's encoder, whose C sources
// third_party/ holds): the page opens a stream, feeds it the side's
// 16-bit samples in order, a pause as a count of frames, takes out the
// bytes as they are made, and at the end the header to write at the
// file's start, in the place rc_flac_header_size keeps for it.
// Each call's answer is a record of wire.h: a 32-bit 1 with the bytes
// made since the last call (and, from rc_flac_finish, the header), or 0
// with the reason the FLAC file cannot be made.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/flac_side.h"
#include "web/door.h"
#include "web/wire.h"

namespace reelcalc {

// The page's FLAC files are 16-bit, as its WAV files are.
constexpr int kPageFlacBits = 16;

struct PageFlac {
  PageFlac(int rate, const FlacLabels& labels) : stream(rate, kPageFlacBits, &labels), rate(rate) {}
  FlacSideStream stream;
  int rate;
  std::vector<std::int32_t> samples;
};

}  // namespace reelcalc

namespace {

// The answer of a step: the bytes made, or why it failed.
reelcalc::WireWriter& answer_step(reelcalc::PageFlac* flac, bool ok, const std::string& error) {
  reelcalc::WireWriter& out = reelcalc::new_answer();
  if (!ok) return out.u32(0).bytes(error);
  std::vector<std::uint8_t>& pending = flac->stream.pending();
  out.u32(1).bytes(std::string_view(reinterpret_cast<const char*>(pending.data()), pending.size()));
  pending.clear();
  return out;
}

}  // namespace

// A stream at rate, titled `title` (bytes), its CUESHEET of `tracks`
// tracks (the tone, where there is one, and each song). libFLAC starts
// with the first samples: a failure to start is rc_flac_add's.
reelcalc::PageFlac* rc_flac_open(int rate, const char* title, int title_size, int tracks) {
  reelcalc::FlacLabels labels;
  labels.title.assign(title, title_size > 0 ? static_cast<std::size_t>(title_size) : 0);
  labels.encoder = std::string("reelcalc page ") + REELCALC_VERSION;
  labels.tracks = tracks > 0 ? static_cast<std::size_t>(tracks) : 0;
  return new reelcalc::PageFlac(rate, labels);
}

// The bytes of the header's place at the file's start.
int rc_flac_header_size(const reelcalc::PageFlac* flac) {
  return static_cast<int>(flac->stream.header(nullptr).size());
}

// `frames` interleaved stereo 16-bit frames of the song (or tone) being
// written.
void rc_flac_add(reelcalc::PageFlac* flac, const std::int16_t* samples, int frames) {
  const std::size_t count = frames > 0 ? static_cast<std::size_t>(frames) : 0;
  flac->samples.assign(samples, samples + 2 * count);
  std::string error;
  const bool ok = flac->stream.add(flac->samples.data(), count, &error);
  answer_step(flac, ok, error);
}

// The song being written ends.
void rc_flac_cut(reelcalc::PageFlac* flac) {
  std::string error;
  const bool ok = flac->stream.cut(&error);
  answer_step(flac, ok, error);
}

// A pause of `frames` frames of silence.
void rc_flac_silence(reelcalc::PageFlac* flac, double frames) {
  std::string error;
  const bool ok = flac->stream.silence(reelcalc::whole_number(frames), &error);
  answer_step(flac, ok, error);
}

// The side ends. The record: the tone's samples and the lead-in's after it
// (64-bit floats), the song count (32-bit) and each song's first sample in
// the side (floats). The answer: 1, the last bytes, and the header with
// the sample count and the tracks' marks.
void rc_flac_finish(reelcalc::PageFlac* flac, const char* blob, int size) {
  reelcalc::WireFields in(blob, size);
  const std::int64_t tone = in.i64();
  const std::int64_t lead_in = in.i64();
  std::vector<std::int64_t> starts;
  for (std::uint32_t n = in.u32(); n > 0 && in.more(); --n) starts.push_back(in.i64());
  std::string error;
  const bool ok = flac->stream.finish(&error);
  reelcalc::WireWriter& out = answer_step(flac, ok, error);
  if (!ok) return;
  const std::vector<reelcalc::FlacTrackMark> marks =
      reelcalc::flac_track_marks(tone, lead_in, starts, flac->rate);
  out.bytes(flac->stream.header(&marks));
}

void rc_flac_close(reelcalc::PageFlac* flac) { delete flac; }
