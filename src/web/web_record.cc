// The rules of a recorded side, for the page's Record view: the same
// functions reelcalc-render renders a side by (audio/side_fit, audio/side_layout,
// text/side_plan, media/sample_counts), so that the page's samples, its fit check
// and its refusals are the program's.
// Each answer is a record of wire.h, its layout written beside its
// function.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "audio/loudness.h"
#include "audio/sample_shaper.h"
#include "audio/side_fit.h"
#include "audio/side_layout.h"
#include "media/audio_lengths.h"
#include "media/sample_counts.h"
#include "media/song_check.h"
#include "text/side_plan.h"
#include "web/door.h"
#include "web/wire.h"

using reelcalc::new_answer;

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
// seconds), the window's maximum (seconds), the lead-in (milliseconds) as
// 64-bit floats, the song count as a 32-bit number, and each song's listed
// seconds and samples (at the side's rate) as floats and its title as
// bytes. The answer: the lead-in's samples, the side's samples and each
// song's start (floats), then the refusal of a side past its window, as
// reelcalc-render words it (bytes, empty when it fits).
void rc_side_plan(const char* blob, int size) {
  reelcalc::WireFields in(blob, size);
  const std::int64_t rate = in.i64();
  const std::int64_t gap = in.i64();
  const std::int64_t max_seconds = in.i64();
  reelcalc::SideParts parts;
  parts.lead_in_ms = in.i64();
  std::vector<reelcalc::SideSong> songs(in.count(20));
  std::vector<std::int64_t> samples;
  for (reelcalc::SideSong& song : songs) {
    song.listed_seconds = in.i64();
    samples.push_back(in.i64());
    song.title = in.bytes();
  }
  const std::int64_t lead_in = reelcalc::samples_of_ms(parts.lead_in_ms, rate);
  reelcalc::WireWriter& out = new_answer();
  out.f64(static_cast<double>(lead_in));
  std::vector<double> starts;
  std::int64_t at = reelcalc::side_parts_samples(parts, rate);
  for (std::size_t i = 0; i < songs.size(); ++i) {
    if (i > 0) at += gap * rate;
    starts.push_back(static_cast<double>(at));
    at += samples[i];
  }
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
  reelcalc::SideParts parts;
  parts.lead_in_ms = in.i64();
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
