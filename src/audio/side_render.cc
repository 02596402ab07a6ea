#include "audio/side_render.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "audio/loudness.h"
#include "audio/sample_shaper.h"
#include "audio/side_fit.h"
#include "audio/side_layout.h"
#include "port/posix_env.h"
#include "text/decimal.h"
#include "text/time_values.h"

namespace reelcalc {

namespace {

constexpr unsigned kMostThreads = 16;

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

enum class Stage { kWaiting, kDecoding, kDecoded, kFailed };
enum class PieceStage { kWaiting, kWorking, kDone, kWriting, kWritten };

// Frames before a piece measured on its own, which fill the true-peak
// meter's oversampling filter as the song before it would.
constexpr std::int64_t kMeterLeadFrames = 1024;

struct Piece {
  PieceStage measure = PieceStage::kWaiting;  // its true peak, where one is needed
  PieceStage stage = PieceStage::kWaiting;    // its samples shaped and encoded
  int generation = 0;                         // the gain it was encoded with
  int written_generation = -1;                // the gain it is in the side with
  EncodedPiece encoded;
  std::int32_t peak = 0;
};

struct SongJob {
  Stage stage = Stage::kWaiting;
  Env* env = nullptr;  // the spool's
  int spool = -1;
  std::int64_t spooled = 0;   // frames in the spool so far
  bool exact = false;         // as the stream said when it opened
  bool exact_at_end = false;  // as it was once decoded
  std::size_t measured = 0;   // pieces whose true peak is in
  double true_peak = 0.0;     // linear, as decoded, where measured
  bool encodable = false;     // pieces may be encoded with `gain`
  bool settled = false;       // measured whole: its gain can be worked out
  bool gained = false;        // the gain is final: the pieces may be written
  double gain = 1.0;          // linear: its own and the side's
  int generation = 0;         // which gain the pieces are encoded with
  std::int64_t start = -1;    // its place in the side, once the songs before it are decoded
  SongRendered result;
  std::deque<Piece> pieces;  // grown as the song decodes, its pieces staying in place
  std::size_t written = 0;   // pieces in the side
  // No piece before these waits to be measured, or encoded.
  std::size_t measure_from = 0, encode_from = 0;
  std::string error;
  ~SongJob() {
    if (spool >= 0) env->close(spool);
  }
};

std::string song_name(std::size_t index, const SideSong& song) {
  std::string text = "song ";
  append_decimal(text, static_cast<std::int64_t>(index + 1));
  text += ", " + song.title;
  return text;
}

// Decodes song `index` once into its spool as floats, measuring as it
// goes its largest sample, where matched its loudness and, with
// peak_too, its true peak (one meter for both, which filters the
// samples once); `spooled` hears how far the spool is, so that its
// pieces start before it ends.
bool decode_song(Env& env, std::size_t index, const SideSong& song,
                 const RenderSettings& settings, bool peak_too, const std::string& spool_folder,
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
  job->env = &env;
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

// The song's own gain: its loudness matched under the ceiling where asked.
double own_gain_db(const SongJob& job, const RenderSettings& settings) {
  if (!settings.loudness) return 0.0;
  return loudness_gain_db(job.result.loudness, job.true_peak, *settings.loudness);
}

// The song's gain, its own and the side's, held under full scale.
double settled_gain(SongJob* job, const RenderSettings& settings, double side_gain_db) {
  SongRendered& result = job->result;
  bool held = false;
  const double total = song_side_gain_db(own_gain_db(*job, settings), side_gain_db,
                                         result.sample_peak, job->exact, settings.bits, &held);
  if (held) result.held = GainHeld::kFullScale;
  result.gain_db = total - side_gain_db;
  if (result.measured && std::isfinite(result.loudness)) {
    result.reached = result.loudness + result.gain_db;
    if (result.held == GainHeld::kNo && result.reached < *settings.loudness - 0.05)
      result.held = GainHeld::kCeiling;
  }
  return total == 0.0 ? 1.0 : std::pow(10.0, total / 20.0);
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
  const std::int64_t lead = std::min(from, kMeterLeadFrames);
  if (lead > 0) {
    std::vector<float> before(static_cast<std::size_t>(lead) * 2);
    if (!read_floats(env, spool, before.data(), before.size(), (from - lead) * 2, error)) return false;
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
  const std::size_t count = songs.size();
  FlacLabels labels;
  labels.title = settings.title;
  labels.encoder = settings.encoder;
  labels.tracks = count + (tone > 0 ? 1 : 0);
  std::unique_ptr<SideSink> sink =
      make_side_sink(format, env, handle, settings.rate, settings.bits,
                     settings.encoder.empty() ? nullptr : &labels, error);
  if (!sink) return false;

  std::vector<SongJob> jobs(count);
  // Each worker takes a few megabytes at most: the cores, up to a bound
  // that keeps the whole under 100 MB on any machine.
  unsigned threads = settings.threads ? settings.threads
                                      : std::min(kMostThreads, std::thread::hardware_concurrency());
  threads = std::max(1u, threads);
  // A song starts decoding only this many songs ahead of the one being
  // written, which bounds the spools on disk; with one gain for the whole
  // side every song is measured before the first is shaped.
  const std::size_t ahead = settings.peak ? count : threads;
  // Pieces encoded ahead of the writer, which bounds the memory.
  const std::size_t most_pieces = 2 * static_cast<std::size_t>(threads);
  const bool peaks_needed = settings.loudness || settings.peak;
  // Where the songs decoding at once fill at least half the cores, each
  // song's true peak is measured as it decodes, by the meter that measures
  // its loudness: the samples are filtered and read once, and the cores
  // are busy anyway. A side of fewer, longer songs has its true peaks
  // measured in pieces on the idle cores instead.
  const bool peak_while_decoding =
      peaks_needed && 2 * std::min(count, ahead) >= static_cast<std::size_t>(threads);
  const std::int64_t piece_length = piece_frames(settings.rate);
  std::mutex mutex;
  // Workers wait on to_work; the writer, on to_write.
  std::condition_variable to_work, to_write;
  std::size_t next_decode = 0, settled_songs = 0, head = 0, pieces_held = 0;
  bool cancelled = false, side_gained = false;
  // Spools of songs written whole, to be closed by a worker: closing one
  // gives back its pages, which takes long enough to hold up the writer.
  std::vector<int> spent;

  // Under the lock: settles the gains that can be settled. Without a
  // true peak to wait for, a song's pieces are encoded while it decodes
  // at the gain it will have unless it passes full scale, and encoded
  // again where it does.
  auto settle = [&](std::size_t i) {
    SongJob& job = jobs[i];
    if (job.stage != Stage::kDecoded || job.settled) return;
    if (peaks_needed && job.measured < job.pieces.size()) return;
    job.settled = true;
    const bool exact_changed = job.exact_at_end != job.exact;
    job.exact = job.exact_at_end;
    if (!settings.peak) {
      const double gain = settled_gain(&job, settings, 0.0);
      if (job.encodable && (gain != job.gain || exact_changed)) {
        ++job.generation;
        job.encode_from = 0;
        for (Piece& piece : job.pieces) {
          if (piece.stage == PieceStage::kDone) --pieces_held;
          if (piece.stage != PieceStage::kDone && piece.stage != PieceStage::kWritten) continue;
          piece.stage = PieceStage::kWaiting;
          piece.encoded = EncodedPiece();
          piece.peak = 0;
        }
      }
      job.gain = gain;
      job.encodable = job.gained = true;
      return;
    }
    if (++settled_songs < count) return;
    double highest = 0.0;
    for (SongJob& other : jobs) {
      // A song that failed stops the side: no gain for it.
      if (other.stage != Stage::kDecoded) return;
      highest =
          std::max(highest, other.true_peak * std::pow(10.0, own_gain_db(other, settings) / 20.0));
    }
    const double side_gain_db = side_peak_gain_db(highest, *settings.peak);
    side_gained = true;
    rendered->side_gain_db = side_gain_db;
    for (SongJob& other : jobs) {
      other.gain = settled_gain(&other, settings, side_gain_db);
      other.encodable = other.gained = true;
    }
  };

  // Under the lock: the next work. Measuring and encoding the songs
  // nearest the writer come first, then a song to decode; the writer's
  // next pieces may always start, so that it never waits on later ones
  // holding all the room.
  struct Task {
    enum { kDecode, kMeasure, kEncode, kClose } kind = kDecode;
    std::size_t song = 0, piece = 0;
    int generation = 0;
    double gain = 1.0;
    std::int64_t first_sample = -1;  // the piece's place in the side, where known
    int spool = -1;                  // the spool to close
  };
  // Under the lock: each song's place in the side, known once the songs
  // before it are decoded, so that its FLAC frames are numbered where
  // they are encoded.
  auto place_songs = [&] {
    std::int64_t at = tone + lead_in;
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) at += gap_seconds * rate;
      jobs[i].start = at;
      if (jobs[i].stage != Stage::kDecoded) break;
      at += jobs[i].result.samples;
    }
  };
  auto ready = [&](const SongJob& job, std::size_t k) {
    return job.stage == Stage::kDecoded ||
           (job.stage == Stage::kDecoding &&
            job.spooled >= static_cast<std::int64_t>(k + 1) * piece_length);
  };
  auto work_on = [&](std::size_t i, Task* task) {
    SongJob& job = jobs[i];
    const std::size_t size = job.pieces.size();
    if (peaks_needed && !peak_while_decoding) {
      while (job.measure_from < size &&
             job.pieces[job.measure_from].measure != PieceStage::kWaiting)
        ++job.measure_from;
      const std::size_t k = job.measure_from;
      if (k < size && ready(job, k)) {
        job.pieces[k].measure = PieceStage::kWorking;
        *task = Task{Task::kMeasure, i, k, 0, 1.0, -1};
        return true;
      }
    }
    if (!job.encodable) return false;
    while (job.encode_from < size && job.pieces[job.encode_from].stage != PieceStage::kWaiting)
      ++job.encode_from;
    const std::size_t k = job.encode_from;
    if (k >= size || !ready(job, k)) return false;
    if (pieces_held >= most_pieces && !(i == head && k < job.written + threads)) return false;
    Piece& piece = job.pieces[k];
    piece.stage = PieceStage::kWorking;
    piece.generation = job.generation;
    ++pieces_held;
    *task = Task{Task::kEncode,
                 i,
                 k,
                 job.generation,
                 job.gain,
                 job.start < 0 ? -1 : job.start + static_cast<std::int64_t>(k) * piece_length};
    return true;
  };
  auto next_task = [&](Task* task) {
    if (!spent.empty()) {
      task->kind = Task::kClose;
      task->spool = spent.back();
      spent.pop_back();
      return true;
    }
    if (head < count && work_on(head, task)) return true;
    if (next_decode < count && next_decode < head + ahead) {
      SongJob& job = jobs[next_decode];
      job.stage = Stage::kDecoding;
      // Without a true peak to measure, its pieces start at 0 dB.
      job.encodable = !peaks_needed;
      *task = Task{Task::kDecode, next_decode++, 0, 0, 1.0, -1};
      return true;
    }
    for (std::size_t i = head + 1; i < count && i < head + ahead; ++i) {
      if (work_on(i, task)) return true;
    }
    return false;
  };

  auto work = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      Task task;
      to_work.wait(lock, [&] { return cancelled || next_task(&task); });
      if (cancelled) return;
      SongJob& job = jobs[task.song];
      std::string why;
      if (task.kind == Task::kClose) {
        lock.unlock();
        env.close(task.spool);
        lock.lock();
        continue;
      }
      if (task.kind == Task::kDecode) {
        lock.unlock();
        auto spooled = [&](std::int64_t frames) {
          std::lock_guard<std::mutex> hold(mutex);
          job.spooled = frames;
          const auto pieces = static_cast<std::size_t>(frames / piece_length);
          if (job.pieces.size() < pieces) job.pieces.resize(pieces);
          to_work.notify_one();
        };
        const bool ok = decode_song(env, task.song, songs[task.song], settings, peak_while_decoding,
                                    spool_folder, spooled, &job);
        lock.lock();
        if (ok) {
          job.stage = Stage::kDecoded;
          job.spooled = job.result.samples;
          job.pieces.resize(
              static_cast<std::size_t>((job.result.samples + piece_length - 1) / piece_length));
          if (peak_while_decoding) job.measured = job.pieces.size();
          place_songs();
          settle(task.song);
        } else {
          job.stage = Stage::kFailed;
          if (settings.peak) ++settled_songs;
        }
      } else if (task.kind == Task::kMeasure) {
        const std::int64_t frames = job.spooled;
        lock.unlock();
        double peak = 0.0;
        const bool ok = measure_piece(env, task.piece, frames, settings, job.spool, &peak, &why);
        lock.lock();
        job.true_peak = std::max(job.true_peak, peak);
        ++job.measured;
        if (!ok && job.error.empty())
          job.error = song_name(task.song, songs[task.song]) + ": " + why;
        settle(task.song);
      } else {
        const std::int64_t frames = job.spooled;
        const bool exact = job.exact;
        lock.unlock();
        Piece made;
        bool ok = encode_piece(env, task.song, task.piece, frames, task.gain, exact, settings, format,
                               job.spool, &made, &why);
        if (ok && format == SideFormat::kFlac && task.first_sample >= 0)
          ok = number_flac_piece(&made.encoded, task.first_sample, &why);
        lock.lock();
        Piece& piece = job.pieces[task.piece];
        if (task.generation != job.generation) {
          // Encoded at a gain the song no longer has: made again.
          piece.stage = PieceStage::kWaiting;
          job.encode_from = std::min(job.encode_from, task.piece);
          --pieces_held;
        } else {
          piece.encoded = std::move(made.encoded);
          piece.peak = made.peak;
          piece.stage = PieceStage::kDone;
          if (!ok && job.error.empty())
            job.error = song_name(task.song, songs[task.song]) + ": " + why;
        }
      }
      // A decode or a measure may let many pieces start; a piece, the
      // writer go on.
      if (task.kind != Task::kEncode) to_work.notify_all();
      to_write.notify_one();
    }
  };
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < threads; ++i) workers.emplace_back(work);
  auto stop = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      cancelled = true;
      to_work.notify_all();
    }
    for (std::thread& worker : workers) worker.join();
    workers.clear();
    for (int spool : spent) env.close(spool);
    spent.clear();
  };

  {
    std::lock_guard<std::mutex> lock(mutex);
    place_songs();
  }
  std::int64_t written = 0;
  bool ok = write_tone(settings, format, tone, sink.get(), &rendered->peak, error);
  written += tone;
  ok = ok && sink->silence(lead_in, error);
  written += lead_in;
  // A WAV side's pieces may be written before their song has decoded
  // whole, at the gain it has unless it passes full scale, and written
  // again in place where it does.
  const bool early = !peaks_needed && sink->rewritable();
  for (std::size_t i = 0; ok && i < count; ++i) {
    SongJob& job = jobs[i];
    auto failed = [&] {
      *error = job.error;
      for (const SongJob& other : jobs) {
        if (error->empty() && other.stage == Stage::kFailed) *error = other.error;
      }
      ok = false;
    };
    {
      std::unique_lock<std::mutex> lock(mutex);
      head = i;
      to_work.notify_all();
      // With one gain for the side, a song that failed anywhere stops it.
      to_write.wait(lock, [&] {
        return job.stage == Stage::kFailed || job.gained || !job.error.empty() ||
               (settings.peak && settled_songs == count && !side_gained) ||
               (early && !job.pieces.empty() && job.pieces[0].stage == PieceStage::kDone);
      });
      if (job.stage == Stage::kFailed || !job.error.empty() || (!job.gained && !early) ||
          (!job.gained && job.pieces.empty())) {
        failed();
        break;
      }
    }
    if (i > 0) {
      ok = sink->silence(gap_seconds * rate, error);
      written += gap_seconds * rate;
      if (!ok) break;
    }
    job.result.start = written;
    bool told = false;
    auto tell = [&] {
      if (!told && events.song_written) events.song_written(i, job.result);
      told = true;
    };
    if (job.gained) tell();
    // Each piece in turn, then again those written at a gain the song no
    // longer has.
    for (int pass = 0; ok; ++pass) {
      for (std::size_t k = 0;; ++k) {
        Piece* piece = nullptr;
        {
          std::unique_lock<std::mutex> lock(mutex);
          auto stands = [&] { return job.pieces[k].written_generation == job.generation; };
          to_write.wait(lock, [&] {
            if (!job.error.empty() || job.stage == Stage::kFailed) return true;
            if (k >= job.pieces.size()) return job.gained;
            if (pass > 0 && stands()) return true;
            return job.pieces[k].stage == PieceStage::kDone &&
                   job.pieces[k].generation == job.generation;
          });
          if (!job.error.empty() || job.stage == Stage::kFailed) {
            failed();
            break;
          }
          if (k >= job.pieces.size()) break;
          if (pass > 0 && stands()) continue;
          piece = &job.pieces[k];
          piece->stage = PieceStage::kWriting;
        }
        const std::int64_t at = static_cast<std::int64_t>(k) * piece_length;
        ok = pass == 0 ? sink->piece(piece->encoded, error)
                       : sink->rewrite(job.result.start + at, piece->encoded, error);
        {
          // The piece's memory goes back as soon as it is in the side; one
          // whose song's gain changed meanwhile is made again.
          std::lock_guard<std::mutex> lock(mutex);
          piece->written_generation = piece->generation;
          piece->encoded = EncodedPiece();
          piece->stage =
              piece->generation == job.generation ? PieceStage::kWritten : PieceStage::kWaiting;
          if (piece->stage == PieceStage::kWaiting) job.encode_from = std::min(job.encode_from, k);
          --pieces_held;
          if (pass == 0) ++job.written;
          to_work.notify_one();
        }
        if (!ok) break;
        if (events.progress && pass == 0)
          events.progress(written + std::min(job.result.samples, at + piece_length));
      }
      if (!ok) break;
      std::unique_lock<std::mutex> lock(mutex);
      bool again = false;
      for (const Piece& piece : job.pieces) again |= piece.written_generation != job.generation;
      if (!again) {
        for (const Piece& piece : job.pieces) rendered->peak = std::max(rendered->peak, piece.peak);
        break;
      }
      lock.unlock();
      tell();
    }
    if (!ok) break;
    tell();
    {
      std::lock_guard<std::mutex> lock(mutex);
      spent.push_back(job.spool);
      job.spool = -1;
      to_work.notify_one();
    }
    written += job.result.samples;
    rendered->songs.push_back(job.result);
  }
  stop();
  if (!ok) return false;
  if (!sink->silence(lead_out, error)) return false;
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
