// The rules of a recorded side, for the page's Record view: the same
// functions reelcalc-render renders a side by (audio/side_fit, audio/side_layout,
// text/side_plan, media/sample_counts), so that the page's samples, its fit check
// and its refusals are the program's.
// Each answer is a record of wire.h, its layout written beside its
// function.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "audio/loudness.h"
#include "audio/render_values.h"
#include "audio/sample_shaper.h"
#include "audio/side_fit.h"
#include "audio/side_layout.h"
#include "audio/song_part.h"
#include "audio/wav_header.h"
#include "media/audio_lengths.h"
#include "media/audio_stream.h"
#include "media/sample_counts.h"
#include "media/song_check.h"
#include "text/side_plan.h"
#include "web/door.h"
#include "web/wire.h"

using reelcalc::new_answer;

namespace {

// The side's parts as the page writes them: the lead-in, the tone and the
// lead-out in milliseconds.
reelcalc::SideParts side_parts(reelcalc::WireFields* in) {
  reelcalc::SideParts parts;
  parts.lead_in_ms = in->i64();
  parts.tone_ms = in->i64();
  parts.lead_out_ms = in->i64();
  return parts;
}

// Where the browser's decoded channels sound: Web Audio's order for
// files of that many channels (quad, 5.0, 5.1, 6.1, 7.1), or no known
// place.
std::vector<reelcalc::ChannelPlace> browser_places(int channels) {
  using P = reelcalc::ChannelPlace;
  switch (channels) {
    case 3:
      return {P::kFrontLeft, P::kFrontRight, P::kFrontCenter};
    case 4:
      return {P::kFrontLeft, P::kFrontRight, P::kSideLeft, P::kSideRight};
    case 5:
      return {P::kFrontLeft, P::kFrontRight, P::kFrontCenter, P::kSideLeft, P::kSideRight};
    case 6:
      return {P::kFrontLeft,    P::kFrontRight, P::kFrontCenter,
              P::kLowFrequency, P::kSideLeft,   P::kSideRight};
    case 7:
      return {P::kFrontLeft,  P::kFrontRight, P::kFrontCenter, P::kLowFrequency,
              P::kBackCenter, P::kSideLeft,   P::kSideRight};
    case 8:
      return {P::kFrontLeft, P::kFrontRight, P::kFrontCenter, P::kLowFrequency,
              P::kSideLeft,  P::kSideRight,  P::kSideLeft,    P::kSideRight};
    default:
      return std::vector<P>(static_cast<std::size_t>(std::max(channels, 0)), P::kOther);
  }
}

}  // namespace

// A source sample count at in_rate as the count at out_rate.
double rc_samples_at_rate(double samples, double in_rate, double out_rate) {
  return static_cast<double>(reelcalc::samples_at_rate(static_cast<std::int64_t>(samples),
                                                       static_cast<std::int64_t>(in_rate),
                                                       static_cast<std::int64_t>(out_rate)));
}

// A CUE place in frames as a sample count at rate.
double rc_samples_of_frames(double frames, double rate) {
  return static_cast<double>(reelcalc::samples_of_frames(static_cast<std::int64_t>(frames),
                                                         static_cast<std::int64_t>(rate)));
}

// A length in samples as reelcalc-render writes it ("1:02.345").
void rc_sample_time_text(double samples, double rate) {
  new_answer().bytes(
      reelcalc::sample_time_text(static_cast<std::int64_t>(samples), static_cast<int>(rate)));
}

// Why a decoded song must not be recorded, as reelcalc-render says it
// (empty when it decoded whole): `decoded` samples at `rate`, beside the
// samples its headers state (-1 for none) and its listed seconds.
void rc_song_damage(double rate, double decoded, double stated, double listed_seconds) {
  reelcalc::SongCounts counts;
  counts.rate = static_cast<std::int64_t>(rate);
  counts.decoded = static_cast<std::int64_t>(decoded);
  counts.stated = static_cast<std::int64_t>(stated);
  counts.listed_seconds = static_cast<std::int64_t>(listed_seconds);
  new_answer().bytes(reelcalc::song_damage(counts));
}

// A side's plan of samples and its fit check. The blob: rate, gap (whole
// seconds), the window's maximum (seconds), the lead-in, the tone and the
// lead-out (milliseconds) as 64-bit floats, the song count as a 32-bit
// number, and each song's listed seconds and samples (at the side's rate)
// as floats and its title as bytes. The answer: the samples of the
// lead-in, the tone and the lead-out, the side's samples and each song's
// start (floats), then the refusal of a side past its window, as
// reelcalc-render words it (bytes, empty when it fits).
void rc_side_plan(const char* blob, int size) {
  reelcalc::WireFields in(blob, size);
  const std::int64_t rate = in.i64();
  const std::int64_t gap = in.i64();
  const std::int64_t max_seconds = in.i64();
  const reelcalc::SideParts parts = side_parts(&in);
  std::vector<reelcalc::SideSong> songs(in.count(20));
  std::vector<std::int64_t> samples;
  for (reelcalc::SideSong& song : songs) {
    song.listed_seconds = in.i64();
    samples.push_back(in.i64());
    song.title = in.bytes();
  }
  const std::int64_t lead_in = reelcalc::samples_of_ms(parts.lead_in_ms, rate);
  const std::int64_t tone = reelcalc::samples_of_ms(parts.tone_ms, rate);
  const std::int64_t lead_out = reelcalc::samples_of_ms(parts.lead_out_ms, rate);
  reelcalc::WireWriter& out = new_answer();
  out.f64(static_cast<double>(lead_in));
  out.f64(static_cast<double>(tone));
  out.f64(static_cast<double>(lead_out));
  std::vector<double> starts;
  std::int64_t at = tone + lead_in;
  for (std::size_t i = 0; i < songs.size(); ++i) {
    if (i > 0) at += gap * rate;
    starts.push_back(static_cast<double>(at));
    at += samples[i];
  }
  at += lead_out;
  out.f64(static_cast<double>(at));
  for (double start : starts) out.f64(start);
  out.bytes(at > max_seconds * rate
                ? reelcalc::past_window_refusal(songs, samples, parts, at, max_seconds, rate)
                : std::string());
}

// A song's length as reelcalc-render's fit check before the work takes it
// from its file's headers, over the parts of the file the page has read
// (each an offset as a 64-bit float, a size as a 32-bit number, and the
// bytes). The answer, floats: 0 with the samples the file plays as its
// headers state them (-1 where they state none, as for MP4, whose decoder
// works out its priming as it opens it, or a chain of Ogg streams) and
// their rate; 1 with the offset and size of the part to read next; 2 for
// a file whose length is not read so.
void rc_record_length(const char* name, int name_size, double file_size, const char* parts,
                      int parts_size) {
  const reelcalc::FileParts file = reelcalc::file_parts_from_wire(parts, parts_size, file_size);
  const reelcalc::AudioKind kind = reelcalc::audio_kind_of(std::string_view(name, name_size));
  reelcalc::WireWriter& out = new_answer();
  if (!reelcalc::states_played_samples(kind)) {
    out.f64(2);
    return;
  }
  const reelcalc::AudioLength length = reelcalc::read_audio_length(kind, file);
  if (length.status == reelcalc::AudioLength::Status::kNeedBytes) {
    out.f64(1);
    out.f64(static_cast<double>(length.offset));
    out.f64(static_cast<double>(length.size));
    return;
  }
  const reelcalc::StatedLength stated = reelcalc::stated_length(length);
  out.f64(0);
  out.f64(static_cast<double>(stated.samples));
  out.f64(static_cast<double>(stated.rate));
}

// reelcalc-render's fit check before the work, for a side at rate: the
// blob as rc_side_plan's, but each song's samples those its file's
// headers state (-1 for none) followed by their rate. The answer: the
// refusal (bytes), empty where the side is left to the exact check after
// its decoding.
void rc_side_fit_before(const char* blob, int size) {
  reelcalc::WireFields in(blob, size);
  const std::int64_t rate = in.i64();
  const std::int64_t gap = in.i64();
  const std::int64_t max_seconds = in.i64();
  const reelcalc::SideParts parts = side_parts(&in);
  std::vector<reelcalc::SideSong> songs(in.count(28));
  std::vector<reelcalc::SongLength> lengths;
  for (reelcalc::SideSong& song : songs) {
    song.listed_seconds = in.i64();
    const std::int64_t stated = in.i64();
    const std::int64_t stated_rate = in.i64();
    song.title = in.bytes();
    reelcalc::SongLength length;
    if (stated >= 0 && stated_rate > 0) {
      length.samples = reelcalc::samples_at_rate(stated, stated_rate, rate);
      length.exact = true;
    } else if (song.listed_seconds > 1) {
      length.samples = (song.listed_seconds - 1) * rate;
    }
    lengths.push_back(length);
  }
  reelcalc::WireWriter& out = new_answer();
  out.bytes(reelcalc::side_fit_refusal(songs, lengths, gap, parts, max_seconds, rate, 16,
                                       reelcalc::SideFormat::kWav));
}

// A loudness meter at rate (libebur128, as reelcalc-render measures a
// song), or null; rc_loudness_add feeds it `frames` interleaved stereo
// frames of floats; the integrated loudness is in LUFS (-inf for
// silence), the true peak linear; rc_loudness_close ends it.
reelcalc::LoudnessMeter* rc_loudness_open(int rate) {
  auto* meter = new reelcalc::LoudnessMeter(rate);
  if (meter->ok()) return meter;
  delete meter;
  return nullptr;
}

void rc_loudness_add(reelcalc::LoudnessMeter* meter, const float* samples, int frames) {
  meter->add(samples, static_cast<std::size_t>(frames));
}

double rc_loudness_integrated(const reelcalc::LoudnessMeter* meter) { return meter->integrated(); }

double rc_loudness_true_peak(const reelcalc::LoudnessMeter* meter) { return meter->true_peak(); }

void rc_loudness_close(reelcalc::LoudnessMeter* meter) { delete meter; }

// The gain in dB that brings a song to target LUFS under the true-peak
// ceiling, as reelcalc-render gives it.
double rc_loudness_gain_db(double integrated, double true_peak, double target) {
  return reelcalc::loudness_gain_db(integrated, true_peak, target);
}

// The dither of reelcalc-render's songs: a shaper to 16 bits with a gain,
// passing exact samples bit for bit, its noise from seed (the song's
// number); rc_shaper_shape shapes `count` floats into 16-bit integers.
reelcalc::SampleShaper* rc_shaper_open(double gain, int exact, double seed) {
  return new reelcalc::SampleShaper(16, gain, exact != 0, static_cast<std::uint64_t>(seed));
}

void rc_shaper_shape(reelcalc::SampleShaper* shaper, const float* in, int count,
                     std::int16_t* out) {
  static std::vector<std::int32_t> shaped;
  shaped.resize(static_cast<std::size_t>(count));
  shaper->shape(in, shaped.size(), shaped.data());
  for (int i = 0; i < count; ++i) {
    out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(shaped[i], -32768, 32767));
  }
}

void rc_shaper_close(reelcalc::SampleShaper* shaper) { delete shaper; }

// A gain in dB as the factor the shaper applies, as reelcalc-render works
// it out (1 for none), so that the page's samples round as the program's.
double rc_gain_factor(double gain_db) {
  return gain_db == 0.0 ? 1.0 : std::pow(10.0, gain_db / 20.0);
}

// The value of reelcalc-render's option --NAME=TEXT read by the program's
// rule, or its default where text is empty (NaN for none). The answer: 0
// and the value in the option's unit (floats), or 1 and the program's
// refusal (bytes), "the lead-in must be seconds, to the millisecond, up
// to an hour: --lead-in=1,5"; 2 for a name of no option.
void rc_render_value(const char* name, int name_size, const char* text, int text_size) {
  const std::string option(name, name_size), value(text, text_size);
  reelcalc::WireWriter& out = new_answer();
  reelcalc::RenderValue which;
  if (!reelcalc::render_value_named(option, &which)) {
    out.f64(2);
    return;
  }
  // An empty box on the page is an option not given.
  double number = reelcalc::render_value_default(which);
  const std::string rule =
      value.empty() ? std::string() : reelcalc::read_render_value(which, value, &number);
  out.f64(rule.empty() ? 0 : 1);
  if (rule.empty()) {
    out.f64(number);
  } else {
    out.bytes(rule + ": --" + option + "=" + value);
  }
}

// Why a tone of hz cannot go on a side at rate, as the program refuses it
// (a text, empty where it can).
void rc_tone_rate_refusal(double hz, double rate) {
  new_answer().bytes(reelcalc::tone_rate_refusal(hz, static_cast<int>(rate)));
}

// Frames [from, from + frames) of the level tone at rate, 16-bit
// interleaved stereo, into out.
void rc_level_tone(double hz, double level_db, double rate, double from, int frames,
                   std::int16_t* out) {
  static std::vector<std::int32_t> tone;
  tone.resize(static_cast<std::size_t>(frames) * 2);
  reelcalc::level_tone(hz, level_db, 16, static_cast<std::int64_t>(rate),
                       static_cast<std::int64_t>(from), tone.size() / 2, tone.data());
  for (std::size_t i = 0; i < tone.size(); ++i) out[i] = static_cast<std::int16_t>(tone[i]);
}

// "2:06 of tape left" after a side of `samples` in a window of
// max_samples (a text).
void rc_tape_left_text(double samples, double max_samples, double rate) {
  new_answer().bytes(reelcalc::tape_left_text(static_cast<std::int64_t>(samples),
                                              static_cast<std::int64_t>(max_samples),
                                              static_cast<std::int64_t>(rate)));
}

// The one gain of a side for its peak, and each song's in it, as
// reelcalc-render gives them. The blob: the peak asked (dBFS) as a 64-bit
// float, the song count as a 32-bit number, and for each song its own
// gain (dB), its true peak and its largest sample (linear, as decoded) and
// whether its samples pass unchanged (1 or 0), as floats. The answer,
// floats: the side's gain in dB, then each song's gain in the side
// (linear, for the shaper) and 1 where it is held under full scale.
void rc_side_gains(const char* blob, int size) {
  reelcalc::WireFields in(blob, size);
  const double target = in.f64();
  struct Song {
    double own_db, true_peak, sample_peak;
    bool exact;
  };
  std::vector<Song> songs(in.count(32));
  double highest = 0.0;
  for (Song& song : songs) {
    song.own_db = in.f64();
    song.true_peak = in.f64();
    song.sample_peak = in.f64();
    song.exact = in.f64() != 0;
    highest = std::max(highest, song.true_peak * std::pow(10.0, song.own_db / 20.0));
  }
  const double side_db = reelcalc::side_peak_gain_db(highest, target);
  reelcalc::WireWriter& out = new_answer();
  out.f64(side_db);
  for (const Song& song : songs) {
    bool held = false;
    const double total =
        reelcalc::song_side_gain_db(song.own_db, side_db, song.sample_peak, song.exact, 16, &held);
    out.f64(rc_gain_factor(total));
    out.f64(held ? 1 : 0);
  }
}

// The part of `decoded` source samples at rate a song plays, as
// reelcalc-render cuts it: a CUE track's span in frames (end -1 for the
// file's end; start 0 and end -1 for a whole file) and the count the file
// says it plays (-1 for none). The answer: skip and count, floats.
void rc_played_part(double decoded, double rate, double start_frames, double end_frames,
                    double limit) {
  const reelcalc::PlayedPart part = reelcalc::played_part(
      static_cast<std::int64_t>(decoded), static_cast<std::int64_t>(rate),
      static_cast<std::int64_t>(start_frames), static_cast<std::int64_t>(end_frames),
      static_cast<std::int64_t>(limit));
  reelcalc::WireWriter& out = new_answer();
  out.f64(static_cast<double>(part.skip));
  out.f64(static_cast<double>(part.count));
}

// How the browser's decoded channels make the side's two, as
// reelcalc-render mixes them: for each channel its left and right weight,
// floats.
void rc_mix_weights(int channels) {
  const reelcalc::StereoWeights weights = reelcalc::mix_weights(browser_places(channels));
  reelcalc::WireWriter& out = new_answer();
  for (std::size_t c = 0; c < weights.left.size(); ++c) {
    out.f64(weights.left[c]);
    out.f64(weights.right[c]);
  }
}

// The header of the side's 16-bit stereo WAV file of `frames` frames at
// rate, as reelcalc-render writes it: the answer's 44 bytes.
void rc_wav_header(double frames, int rate) {
  new_answer().bytes(reelcalc::wav_header(static_cast<std::uint64_t>(frames) * 4, rate, 2));
}

// What the browser needs to decode a song's file at its own rate: the
// file's rate and the count it says it plays, from its headers (media's
// readers), and where its samples lie for a decoder fed their packets.
// Over the parts of the file read so far, as rc_record_length's. The
// answer, floats: 1 with the offset and size of the part to read next;
// or 0 with the rate (0 where the headers do not say), the limit (-1 for
// none), then the stream's coding (0 for a file whose packets are not
// walked here; 1 to 5 for PCM of 8, 16, 24, 32 bits and 32-bit floats, 7
// for FLAC), channels, frames, the offset of its first frame, a frame's
// bytes (0 for FLAC) and a sample's bits in the file; then (bytes) what a
// FLAC decoder is configured with.
void rc_song_source(const char* name, int name_size, double file_size, const char* parts,
                    int parts_size) {
  const reelcalc::FileParts file = reelcalc::file_parts_from_wire(parts, parts_size, file_size);
  const reelcalc::AudioKind kind = reelcalc::audio_kind_of(std::string_view(name, name_size));
  reelcalc::WireWriter& out = new_answer();
  const reelcalc::AudioLength length = reelcalc::read_audio_length(kind, file);
  const reelcalc::AudioStream stream = reelcalc::read_audio_stream(kind, file);
  const bool length_needs = length.status == reelcalc::AudioLength::Status::kNeedBytes;
  if (length_needs || stream.status == reelcalc::AudioStream::Status::kNeedBytes) {
    out.f64(1);
    out.f64(static_cast<double>(length_needs ? length.offset : stream.offset));
    out.f64(static_cast<double>(length_needs ? length.size : stream.size));
    return;
  }
  using Coding = reelcalc::AudioStream::Coding;
  const bool found = length.status == reelcalc::AudioLength::Status::kFound;
  const std::int64_t rate = length.rate > 0 ? length.rate : stream.rate;
  out.f64(0);
  out.f64(rate >= 1000 && rate <= 768000 ? static_cast<double>(rate) : 0);
  out.f64(found && !length.chained && stream.coding == Coding::kVorbis
              ? static_cast<double>(length.played)
              : -1);
  const bool walked = stream.status == reelcalc::AudioStream::Status::kFound;
  out.f64(walked ? static_cast<double>(stream.coding) : 0);
  out.f64(walked ? stream.channels : 0);
  out.f64(walked ? static_cast<double>(stream.frames) : 0);
  out.f64(walked ? static_cast<double>(stream.data_offset) : 0);
  out.f64(walked ? static_cast<double>(stream.frame_bytes) : 0);
  out.f64(walked ? stream.bits : 0);
  out.bytes(walked ? stream.description : std::string());
}

// The whole FLAC frames of the `size` bytes at the file's `offset`, which
// start with a frame (media's flac_frames): the answer, floats, their
// count, then each frame's offset, size and samples.
void rc_flac_frames(const char* bytes, int size, double offset, int at_end) {
  const std::vector<reelcalc::AudioPacket> frames =
      reelcalc::flac_frames(std::string_view(bytes, static_cast<std::size_t>(size)),
                            static_cast<std::int64_t>(offset), at_end != 0);
  reelcalc::WireWriter& out = new_answer();
  out.f64(static_cast<double>(frames.size()));
  for (const reelcalc::AudioPacket& frame : frames) {
    out.f64(static_cast<double>(frame.offset));
    out.f64(static_cast<double>(frame.size));
    out.f64(static_cast<double>(frame.frames));
  }
}

// The packet of a walked stream (its frames, first frame's offset and a
// frame's bytes as rc_song_source gave them) from frame `first`, of at most
// `most` frames. The answer, floats: its offset, size and frames (0 past
// the stream's end).
void rc_stream_packet(double frames, double data_offset, double frame_bytes, double first,
                      double most) {
  reelcalc::AudioStream stream;
  stream.status = reelcalc::AudioStream::Status::kFound;
  stream.frames = static_cast<std::int64_t>(frames);
  stream.data_offset = static_cast<std::int64_t>(data_offset);
  stream.frame_bytes = static_cast<std::int64_t>(frame_bytes);
  const reelcalc::AudioPacket packet = reelcalc::stream_packet(
      stream, static_cast<std::int64_t>(first), static_cast<std::int64_t>(most));
  reelcalc::WireWriter& out = new_answer();
  out.f64(static_cast<double>(packet.offset));
  out.f64(static_cast<double>(packet.size));
  out.f64(static_cast<double>(packet.frames));
}
