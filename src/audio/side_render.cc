#include "audio/side_render.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>

#include "audio/loudness.h"
#include "audio/sample_shaper.h"
#include "audio/side_fit.h"
#include "audio/side_layout.h"
#include "audio/side_work.h"
#include "port/posix_env.h"
#include "text/decimal.h"
#include "text/time_values.h"

namespace reelcalc {

namespace {

// Stereo frames handled at once: small enough to stay in the caches.
constexpr std::size_t kChunk = 4096;

// A song's spool: a file beside the output that no name leads to, so
// that nothing is left behind whatever happens.
int open_spool(Env& env, const std::string& folder, std::string* error) {
  int failure = 0;
  const int spool = env.create_spool(folder, &failure);
  if (spool == Env::kNoHandle) {
    *error = "cannot make a spool file in " + folder + ": " + std::strerror(failure);
    return -1;
  }
  return spool;
}

bool write_floats(Env& env, int spool, const float* samples, std::size_t count,
                  std::string* error) {
  const int failure = env.write_all(
      spool, std::string_view(reinterpret_cast<const char*>(samples), count * sizeof(float)));
  if (failure != 0) {
    *error = std::strerror(failure);
    return false;
  }
  return true;
}

bool read_floats(Env& env, int spool, float* samples, std::size_t count, std::int64_t at_sample,
                 std::string* error) {
  char* p = reinterpret_cast<char*>(samples);
  std::size_t left = count * sizeof(float);
  std::uint64_t at = static_cast<std::uint64_t>(at_sample) * sizeof(float);
  while (left > 0) {
    int failure = 0;
    const long n = env.read_at(spool, p, left, at, &failure);
    if (n <= 0) {
      *error = std::string("cannot read back a spool file: ") +
               (n < 0 ? std::strerror(failure) : "it is shorter than written");
      return false;
    }
    p += n;
    at += static_cast<std::uint64_t>(n);
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Decodes song `index` once into its spool as floats, measuring as it
// goes its largest sample, where matched its loudness and, with
// peak_too, its true peak (one meter for both, which filters the
// samples once); `spooled` hears how far the spool is, so that its
// pieces start before it ends.
bool decode_song(Env& env, std::size_t index, const SideSong& song, const RenderSettings& settings,
                 bool peak_too, const std::string& spool_folder,
                 const std::function<void(std::int64_t)>& spooled, SongJob* job) {
  std::string why;
  auto fail = [&](const std::string& what) {
    job->error = song_name(index, song) + ": " + song.path + ": " + what;
    return false;
  };
  SongDecoder decoder;
  if (!decoder.open(env, song.path, song.file, song.span, settings.rate, &why)) return fail(why);
  // Known from the stream at once, for the pieces shaped while it decodes.
  job->exact = decoder.exact_in(settings.bits);
  std::unique_ptr<LoudnessMeter> meter;
  if (settings.loudness || peak_too) {
    meter = std::make_unique<LoudnessMeter>(settings.rate, settings.loudness.has_value(), peak_too);
    if (!meter->ok()) return fail("the loudness meter cannot start");
  }
  job->spool = open_spool(env, spool_folder, &job->error);
  if (job->spool < 0) return false;
  std::vector<float> samples(kChunk * 2);
  // The largest size by the floats' bits, which order as the sizes do
  // and let the loop run on whole vectors.
  std::uint32_t largest = 0;
  std::int64_t frames = 0, told = 0;
  const std::int64_t piece = piece_frames(settings.rate);
  for (std::int64_t n; (n = decoder.read(samples.data(), kChunk, &why)) != 0;) {
    if (n < 0) return fail(why);
    const std::size_t count = static_cast<std::size_t>(n) * 2;
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t bits;
      std::memcpy(&bits, &samples[i], sizeof bits);
      bits &= 0x7FFFFFFFu;
      largest = bits > largest ? bits : largest;
    }
    if (meter) meter->add(samples.data(), static_cast<std::size_t>(n));
    if (!write_floats(env, job->spool, samples.data(), count, &why)) {
      job->error = "cannot write a spool file in " + spool_folder + ": " + why;
      return false;
    }
    frames += n;
    if (frames - told >= piece) {
      told = frames / piece * piece;
      spooled(told);
    }
  }
  // The song's decode ends here: what it played is all in its spool.
  if (!(why = song_damage(decoder.counts(song.listed_seconds))).empty()) return fail(why);
  job->exact_at_end = decoder.exact_in(settings.bits);
  job->result.samples = frames;
  float peak;
  std::memcpy(&peak, &largest, sizeof peak);
  job->result.sample_peak = peak;
  if (meter && settings.loudness) {
    job->result.measured = true;
    job->result.loudness = meter->integrated();
  }
  if (meter && peak_too) job->true_peak = meter->true_peak();
  return true;
}

// The frames of piece k of a song of `frames`.
std::int64_t piece_size(std::size_t k, std::int64_t frames, int rate) {
  const std::int64_t size = piece_frames(rate);
  return std::min(size, frames - static_cast<std::int64_t>(k) * size);
}

// The true peak of piece `k` of a song from its spool, linear.
bool measure_piece(Env& env, std::size_t k, std::int64_t frames, const RenderSettings& settings,
                   int spool, double* peak, std::string* error) {
  const std::int64_t from = static_cast<std::int64_t>(k) * piece_frames(settings.rate);
  const std::int64_t end = from + piece_size(k, frames, settings.rate);
  LoudnessMeter meter(settings.rate, false, true);
  if (!meter.ok()) {
    *error = "the loudness meter cannot start";
    return false;
  }
  std::vector<float> samples(kChunk * 2);
  const std::int64_t lead = std::min<std::int64_t>(from, kTruePeakLeadFrames);
  if (lead > 0) {
    std::vector<float> before(static_cast<std::size_t>(lead) * 2);
    if (!read_floats(env, spool, before.data(), before.size(), (from - lead) * 2, error))
      return false;
    meter.add(before.data(), static_cast<std::size_t>(lead));
  }
  *peak = 0.0;
  for (std::int64_t at = from; at < end;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, end - at));
    if (!read_floats(env, spool, samples.data(), n * 2, at * 2, error)) return false;
    meter.add(samples.data(), n);
    *peak = std::max(*peak, meter.last_true_peak());
    at += static_cast<std::int64_t>(n);
  }
  return true;
}

// Shapes and encodes piece `k` of a song from its spool, at `gain`.
bool encode_piece(Env& env, std::size_t index, std::size_t k, std::int64_t frames, double gain,
                  bool exact, const RenderSettings& settings, SideFormat format, int spool,
                  Piece* piece, std::string* error) {
  const std::int64_t from = static_cast<std::int64_t>(k) * piece_frames(settings.rate);
  const std::int64_t size = piece_size(k, frames, settings.rate);
  // Room for the piece at once (FLAC rarely passes the PCM's size), so
  // that its bytes are not copied as they grow.
  piece->encoded.bytes.reserve(
      static_cast<std::size_t>(size) * 2 * static_cast<std::size_t>(settings.bits / 8) + 4096);
  std::unique_ptr<PieceEncoder> encoder =
      make_piece_encoder(format, settings.rate, settings.bits, &piece->encoded, error);
  if (!encoder) return false;
  SampleShaper shaper(settings.bits, gain, exact, index + 1);
  shaper.skip(static_cast<std::uint64_t>(from) * 2);
  std::vector<float> samples(kChunk * 2);
  std::vector<std::int32_t> shaped(kChunk * 2);
  for (std::int64_t done = 0; done < size;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, size - done));
    if (!read_floats(env, spool, samples.data(), n * 2, (from + done) * 2, error)) return false;
    shaper.shape(samples.data(), n * 2, shaped.data());
    for (std::size_t i = 0; i < n * 2; ++i) {
      const std::int32_t v = shaped[i] < 0 ? -shaped[i] : shaped[i];
      piece->peak = v > piece->peak ? v : piece->peak;
    }
    if (!encoder->add(shaped.data(), n, error)) return false;
    done += static_cast<std::int64_t>(n);
  }
  return encoder->finish(error);
}

// The level tone, encoded in pieces as the writer goes.
bool write_tone(const RenderSettings& settings, SideFormat format, std::int64_t frames,
                SideSink* sink, std::int32_t* peak, std::string* error) {
  const std::int64_t size = piece_frames(settings.rate);
  std::vector<std::int32_t> samples(kChunk * 2);
  for (std::int64_t from = 0; from < frames; from += size) {
    EncodedPiece piece;
    std::unique_ptr<PieceEncoder> encoder =
        make_piece_encoder(format, settings.rate, settings.bits, &piece, error);
    if (!encoder) return false;
    const std::int64_t end = std::min(frames, from + size);
    for (std::int64_t at = from; at < end;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, end - at));
      level_tone(settings.parts.tone_hz, settings.parts.tone_level_db, settings.bits, settings.rate,
                 at, n, samples.data());
      for (std::size_t i = 0; i < n * 2; ++i) *peak = std::max(*peak, std::abs(samples[i]));
      if (!encoder->add(samples.data(), n, error)) return false;
      at += static_cast<std::int64_t>(n);
    }
    if (!encoder->finish(error) || !sink->piece(piece, error)) return false;
  }
  return true;
}

// The side's writer, its FLAC labelled with its title, program and tracks.
std::unique_ptr<SideSink> open_sink(const RenderSettings& settings, SideFormat format, Env& env,
                                    int handle, std::size_t tracks, std::string* error) {
  FlacLabels labels;
  labels.title = settings.title;
  labels.encoder = settings.encoder;
  labels.tracks = tracks;
  return make_side_sink(format, env, handle, settings.rate, settings.bits,
                        settings.encoder.empty() ? nullptr : &labels, error);
}

// A side's songs over their spools in env, beside the output on `handle`.
class SpoolSteps : public SongSteps {
 public:
  SpoolSteps(Env& env, const std::vector<SideSong>& songs, const RenderSettings& settings,
             SideFormat format, const std::string& spool_folder, int handle)
      : env_(env),
        songs_(songs),
        settings_(settings),
        format_(format),
        spool_folder_(spool_folder),
        handle_(handle) {}

  bool decode(std::size_t i, bool peak_too, const std::function<void(std::int64_t)>& spooled,
              SongJob* job) override {
    return decode_song(env_, i, songs_[i], settings_, peak_too, spool_folder_, spooled, job);
  }
  bool measure(std::size_t k, std::int64_t frames, int spool, double* peak,
               std::string* error) override {
    return measure_piece(env_, k, frames, settings_, spool, peak, error);
  }
  bool encode(std::size_t i, std::size_t k, std::int64_t frames, double gain, bool exact,
              std::int64_t first_sample, int spool, Piece* piece, std::string* error) override {
    if (!encode_piece(env_, i, k, frames, gain, exact, settings_, format_, spool, piece, error))
      return false;
    return format_ != SideFormat::kFlac || first_sample < 0 ||
           number_flac_piece(&piece->encoded, first_sample, error);
  }
  // A spool closes once its song is in the side (or the side has
  // failed): the side's bytes so far then start for the disk, on this
  // worker rather than the writer, so that the flush that ends the side
  // finds little left to write.
  void close_spool(int spool) override {
    env_.close(spool);
    env_.start_flush(handle_);
  }

 private:
  Env& env_;
  const std::vector<SideSong>& songs_;
  const RenderSettings& settings_;
  const SideFormat format_;
  const std::string& spool_folder_;
  const int handle_;
};

}  // namespace

bool render_side(const std::vector<SideSong>& songs, std::int64_t gap_seconds,
                 std::int64_t max_seconds, const RenderSettings& settings, SideFormat format,
                 int fd, const std::string& spool_folder, const RenderEvents& events,
                 SideRendered* rendered, std::string* error) {
  return render_side(songs, gap_seconds, max_seconds, settings, format, system_env(), fd,
                     spool_folder, events, rendered, error);
}

bool render_side(const std::vector<SideSong>& songs, std::int64_t gap_seconds,
                 std::int64_t max_seconds, const RenderSettings& settings, SideFormat format,
                 Env& env, int handle, const std::string& spool_folder, const RenderEvents& events,
                 SideRendered* rendered, std::string* error) {
  *rendered = SideRendered();
  const std::int64_t rate = settings.rate;
  rendered->max_samples = max_seconds * rate;
  const std::int64_t tone = samples_of_ms(settings.parts.tone_ms, rate);
  const std::int64_t lead_in = samples_of_ms(settings.parts.lead_in_ms, rate);
  const std::int64_t lead_out = samples_of_ms(settings.parts.lead_out_ms, rate);
  rendered->tone_samples = tone;
  rendered->lead_in_samples = lead_in;
  std::unique_ptr<SideSink> sink =
      open_sink(settings, format, env, handle, songs.size() + (tone > 0 ? 1 : 0), error);
  if (!sink) return false;

  SpoolSteps steps(env, songs, settings, format, spool_folder, handle);
  SideWork work(songs, tone + lead_in, gap_seconds * rate, settings, &steps, rendered);
  work.start();
  std::int64_t written = tone + lead_in;
  bool ok = write_tone(settings, format, tone, sink.get(), &rendered->peak, error) &&
            sink->silence(lead_in, error);
  const bool early = !(settings.loudness || settings.peak) && sink->rewritable();
  for (std::size_t i = 0; ok && i < songs.size(); ++i)
    ok = work.write_song(i, early, sink.get(), events, &written, error);
  work.stop();
  if (!ok || !sink->silence(lead_out, error)) return false;
  written += lead_out;
  rendered->samples = written;

  // The fit check, before the file is finished.
  if (written > rendered->max_samples) {
    std::vector<std::int64_t> song_samples;
    for (const SongRendered& song : rendered->songs) song_samples.push_back(song.samples);
    *error = past_window_refusal(songs, song_samples, settings.parts, written, max_seconds, rate);
    return false;
  }
  std::vector<std::int64_t> starts;
  for (const SongRendered& song : rendered->songs) starts.push_back(song.start);
  return sink->finish(flac_track_marks(tone, lead_in, starts, rate), error);
}

}  // namespace reelcalc
