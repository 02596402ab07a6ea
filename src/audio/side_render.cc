#include "audio/side_render.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "audio/loudness.h"
#include "audio/sample_shaper.h"
#include "audio/side_cue.h"
#include "audio/side_layout.h"
#include "text/decimal.h"
#include "text/time_values.h"

namespace reelcalc {

std::string sample_time_text(std::int64_t samples, int rate) {
  const std::int64_t ms = (samples * 1000 + rate - 1) / rate;
  std::string text = format_total_time(ms / 1000);
  text += '.';
  const std::int64_t part = ms % 1000;
  text += static_cast<char>('0' + part / 100);
  text += static_cast<char>('0' + part / 10 % 10);
  text += static_cast<char>('0' + part % 10);
  return text;
}

namespace {

constexpr unsigned kMostThreads = 16;

// Stereo frames handled at once: small enough to stay in the caches.
constexpr std::size_t kChunk = 4096;

// A song's spool: an unnamed file beside the output, so that nothing is
// left behind whatever happens.
int open_spool(const std::string& folder, std::string* error) {
  std::string pattern = folder + "/.reelcalc-render-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    *error = "cannot make a spool file in " + folder + ": " + std::strerror(errno);
    return -1;
  }
  ::unlink(name.data());
  return fd;
}

bool write_floats(int fd, const float* samples, std::size_t count, std::string* error) {
  const char* p = reinterpret_cast<const char*>(samples);
  std::size_t left = count * sizeof(float);
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? std::strerror(errno) : "nothing written";
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool read_floats(int fd, float* samples, std::size_t count, std::int64_t at_sample,
                 std::string* error) {
  char* p = reinterpret_cast<char*>(samples);
  std::size_t left = count * sizeof(float);
  off_t at = static_cast<off_t>(at_sample) * static_cast<off_t>(sizeof(float));
  while (left > 0) {
    const ssize_t n = ::pread(fd, p, left, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = std::string("cannot read back a spool file: ") +
               (n < 0 ? std::strerror(errno) : "it is shorter than written");
      return false;
    }
    p += n;
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

enum class Stage { kWaiting, kDecoding, kDecoded, kFailed };
enum class PieceStage { kWaiting, kEncoding, kDone };

struct Piece {
  PieceStage stage = PieceStage::kWaiting;
  EncodedPiece encoded;
  std::int32_t peak = 0;
};

struct SongJob {
  Stage stage = Stage::kWaiting;
  int spool = -1;
  bool exact = false;
  double true_peak = 0.0;  // linear, as decoded, where measured
  bool gained = false;     // its gain is settled and its pieces may start
  double gain = 1.0;       // linear: its own and the side's
  SongRendered result;
  std::vector<Piece> pieces;
  std::size_t pieces_done = 0;
  std::string error;
  ~SongJob() {
    if (spool >= 0) ::close(spool);
  }
};

std::string song_name(std::size_t index, const SideSong& song) {
  std::string text = "song ";
  append_decimal(text, static_cast<std::int64_t>(index + 1));
  text += ", " + song.title;
  return text;
}

// Decodes song `index` once into its spool as floats, measuring as it
// goes what its gain needs: its largest sample, and its loudness and true
// peak where they are asked for.
bool decode_song(std::size_t index, const SideSong& song, const RenderSettings& settings,
                 const std::string& spool_folder, SongJob* job) {
  std::string why;
  auto fail = [&](const std::string& what) {
    job->error = song_name(index, song) + ": " + song.path + ": " + what;
    return false;
  };
  SongDecoder decoder;
  if (!decoder.open(song.path, song.span, settings.rate, &why)) return fail(why);
  std::unique_ptr<LoudnessMeter> meter;
  if (settings.loudness || settings.peak) {
    meter = std::make_unique<LoudnessMeter>(settings.rate, settings.loudness.has_value());
    if (!meter->ok()) return fail("the loudness meter cannot start");
  }
  job->spool = open_spool(spool_folder, &job->error);
  if (job->spool < 0) return false;
  std::vector<float> samples(kChunk * 2);
  float largest = 0.0f;
  std::int64_t frames = 0;
  for (std::int64_t n; (n = decoder.read(samples.data(), kChunk, &why)) != 0;) {
    if (n < 0) return fail(why);
    const std::size_t count = static_cast<std::size_t>(n) * 2;
    for (std::size_t i = 0; i < count; ++i) largest = std::max(largest, std::fabs(samples[i]));
    if (meter) meter->add(samples.data(), static_cast<std::size_t>(n));
    if (!write_floats(job->spool, samples.data(), count, &why)) {
      job->error = "cannot write a spool file in " + spool_folder + ": " + why;
      return false;
    }
    frames += n;
  }
  // The song's decode ends here: what it played is all in its spool.
  job->exact = decoder.exact_in(settings.bits);
  job->result.samples = frames;
  job->result.sample_peak = largest;
  if (meter) {
    job->true_peak = meter->true_peak();
    if (settings.loudness) {
      job->result.measured = true;
      job->result.loudness = meter->integrated();
    }
  }
  return true;
}

// The song's own gain: its loudness matched under the ceiling where asked.
double own_gain_db(const SongJob& job, const RenderSettings& settings) {
  if (!settings.loudness) return 0.0;
  return loudness_gain_db(job.result.loudness, job.true_peak, *settings.loudness);
}

// Settles the song's gain, its own and the side's, held under full scale:
// then its pieces may be shaped.
void settle_gain(SongJob* job, const RenderSettings& settings, double side_gain_db) {
  SongRendered& result = job->result;
  const double own = own_gain_db(*job, settings);
  double total = own + side_gain_db;
  // A song that passes unchanged cannot pass full scale: its integers
  // already fit.
  if (!(job->exact && total == 0.0)) {
    const double held = full_scale_gain_db(result.sample_peak, total, settings.bits);
    if (held < total) {
      total = held;
      result.held = GainHeld::kFullScale;
    }
  }
  result.gain_db = total - side_gain_db;
  if (result.measured && std::isfinite(result.loudness)) {
    result.reached = result.loudness + result.gain_db;
    if (result.held == GainHeld::kNo && result.reached < *settings.loudness - 0.05)
      result.held = GainHeld::kCeiling;
  }
  job->gain = total == 0.0 ? 1.0 : std::pow(10.0, total / 20.0);
  const std::int64_t size = piece_frames(settings.rate);
  job->pieces.resize(static_cast<std::size_t>((result.samples + size - 1) / size));
  job->gained = true;
}

// Shapes and encodes piece `k` of a song from its spool.
bool encode_piece(std::size_t index, std::size_t k, const RenderSettings& settings,
                  SideFormat format, SongJob* job, Piece* piece, std::string* error) {
  const std::int64_t size = piece_frames(settings.rate);
  const std::int64_t from = static_cast<std::int64_t>(k) * size;
  const std::int64_t frames = std::min(size, job->result.samples - from);
  std::unique_ptr<PieceEncoder> encoder =
      make_piece_encoder(format, settings.rate, settings.bits, &piece->encoded, error);
  if (!encoder) return false;
  SampleShaper shaper(settings.bits, job->gain, job->exact, index + 1);
  shaper.skip(static_cast<std::uint64_t>(from) * 2);
  std::vector<float> samples(kChunk * 2);
  std::vector<std::int32_t> shaped(kChunk * 2);
  for (std::int64_t done = 0; done < frames;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, frames - done));
    if (!read_floats(job->spool, samples.data(), n * 2, (from + done) * 2, error)) return false;
    shaper.shape(samples.data(), n * 2, shaped.data());
    for (std::size_t i = 0; i < n * 2; ++i) {
      const std::int32_t v = shaped[i] < 0 ? -shaped[i] : shaped[i];
      if (v > piece->peak) piece->peak = v;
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

// "the tone and the lead-out take": the parts around the songs a side has.
std::string parts_taking(const RenderSettings& settings) {
  std::vector<const char*> names;
  if (settings.parts.tone_ms > 0) names.push_back("the tone");
  if (settings.parts.lead_in_ms > 0) names.push_back("the lead-in");
  if (settings.parts.lead_out_ms > 0) names.push_back("the lead-out");
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  if (!text.empty()) text += names.size() == 1 ? " takes" : " take";
  return text;
}

}  // namespace

bool render_side(const std::vector<SideSong>& songs, std::int64_t gap_seconds,
                 std::int64_t max_seconds, const RenderSettings& settings, SideFormat format,
                 int fd, const std::string& spool_folder, const RenderEvents& events,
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
      make_side_sink(format, fd, settings.rate, settings.bits,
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
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next_decode = 0, decoded = 0, head = 0, head_piece = 0, pieces_held = 0;
  bool cancelled = false, side_gained = false;
  double side_gain_db = 0.0;

  // Under the lock: settles the gains that can be settled.
  auto settle = [&] {
    if (!settings.peak) {
      for (SongJob& job : jobs) {
        if (job.stage == Stage::kDecoded && !job.gained) settle_gain(&job, settings, 0.0);
      }
      return;
    }
    if (side_gained || decoded < count) return;
    double highest = 0.0;
    for (SongJob& job : jobs) {
      if (job.stage != Stage::kDecoded) return;
      highest =
          std::max(highest, job.true_peak * std::pow(10.0, own_gain_db(job, settings) / 20.0));
    }
    side_gain_db = side_peak_gain_db(highest, *settings.peak);
    side_gained = true;
    rendered->side_gain_db = side_gain_db;
    for (SongJob& job : jobs) settle_gain(&job, settings, side_gain_db);
  };

  // Under the lock: the next work, the writer's song's pieces first, then
  // a song to decode, then pieces of later songs.
  struct Task {
    bool decode = false;
    std::size_t song = 0, piece = 0;
  };
  // The writer's next pieces may always start, so that it never waits on
  // later ones holding all the room.
  auto piece_of = [&](std::size_t i, Task* task) {
    SongJob& job = jobs[i];
    if (!job.gained || job.stage != Stage::kDecoded) return false;
    for (std::size_t k = 0; k < job.pieces.size(); ++k) {
      if (job.pieces[k].stage != PieceStage::kWaiting) continue;
      if (pieces_held >= most_pieces && !(i == head && k < head_piece + threads)) return false;
      *task = Task{false, i, k};
      return true;
    }
    return false;
  };
  auto next_task = [&](Task* task) {
    if (head < count && piece_of(head, task)) return true;
    if (next_decode < count && next_decode < head + ahead) {
      *task = Task{true, next_decode++, 0};
      return true;
    }
    for (std::size_t i = head + 1; i < count && i < head + ahead; ++i) {
      if (piece_of(i, task)) return true;
    }
    return false;
  };

  auto work = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      Task task;
      changed.wait(lock, [&] { return cancelled || next_task(&task); });
      if (cancelled) return;
      SongJob& job = jobs[task.song];
      if (task.decode) {
        job.stage = Stage::kDecoding;
        lock.unlock();
        const bool ok = decode_song(task.song, songs[task.song], settings, spool_folder, &job);
        lock.lock();
        job.stage = ok ? Stage::kDecoded : Stage::kFailed;
        ++decoded;
        settle();
      } else {
        Piece& piece = job.pieces[task.piece];
        piece.stage = PieceStage::kEncoding;
        ++pieces_held;
        lock.unlock();
        std::string why;
        const bool ok = encode_piece(task.song, task.piece, settings, format, &job, &piece, &why);
        lock.lock();
        piece.stage = PieceStage::kDone;
        if (!ok && job.error.empty())
          job.error = song_name(task.song, songs[task.song]) + ": " + why;
        // The spool's space goes back once every piece of it is made.
        if (++job.pieces_done == job.pieces.size()) {
          ::close(job.spool);
          job.spool = -1;
        }
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < threads; ++i) workers.emplace_back(work);
  auto stop = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      cancelled = true;
      changed.notify_all();
    }
    for (std::thread& worker : workers) worker.join();
    workers.clear();
  };

  std::int64_t written = 0;
  bool ok = write_tone(settings, format, tone, sink.get(), &rendered->peak, error);
  written += tone;
  ok = ok && sink->silence(lead_in, error);
  written += lead_in;
  for (std::size_t i = 0; ok && i < count; ++i) {
    SongJob& job = jobs[i];
    {
      std::unique_lock<std::mutex> lock(mutex);
      head = i;
      head_piece = 0;
      changed.notify_all();
      // With one gain for the side, a song that failed anywhere stops it.
      changed.wait(lock, [&] {
        return job.stage == Stage::kFailed || job.gained || (settings.peak && decoded == count);
      });
      if (!job.gained) {
        for (const SongJob& other : jobs) {
          if (other.stage == Stage::kFailed) {
            *error = other.error;
            break;
          }
        }
        ok = false;
        break;
      }
    }
    if (i > 0) {
      ok = sink->silence(gap_seconds * rate, error);
      written += gap_seconds * rate;
      if (!ok) break;
    }
    job.result.start = written;
    if (events.song_written) events.song_written(i, job.result);
    for (std::size_t k = 0; ok && k < job.pieces.size(); ++k) {
      Piece& piece = job.pieces[k];
      {
        std::unique_lock<std::mutex> lock(mutex);
        head_piece = k;
        changed.notify_all();
        changed.wait(lock, [&] { return piece.stage == PieceStage::kDone; });
        if (!job.error.empty()) {
          *error = job.error;
          ok = false;
          break;
        }
      }
      ok = sink->piece(piece.encoded, error);
      rendered->peak = std::max(rendered->peak, piece.peak);
      // The piece's memory goes back as soon as it is in the side.
      piece.encoded = EncodedPiece();
      {
        std::lock_guard<std::mutex> lock(mutex);
        --pieces_held;
        changed.notify_all();
      }
      if (events.progress)
        events.progress(written + std::min(job.result.samples, static_cast<std::int64_t>(k + 1) *
                                                                   piece_frames(settings.rate)));
    }
    if (!ok) break;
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
    *error = "the side plays " + sample_time_text(written, settings.rate) + ", past its " +
             format_total_time(max_seconds) + " by " +
             sample_time_text(written - rendered->max_samples, settings.rate);
    std::string longer;
    for (std::size_t i = 0; i < count; ++i) {
      const SongRendered& song = rendered->songs[i];
      if (song.samples > songs[i].listed_seconds * rate) {
        longer += longer.empty() ? "" : "; ";
        longer += song_name(i, songs[i]) + " plays " +
                  sample_time_text(song.samples, settings.rate) + ", listed as " +
                  format_total_time(songs[i].listed_seconds);
      }
    }
    const std::string parts = parts_taking(settings);
    if (!longer.empty()) {
      *error += ": longer than listed: " + longer;
    } else if (!parts.empty()) {
      *error += ": " + parts + " it past the window";
    }
    return false;
  }
  std::vector<FlacTrackMark> marks;
  if (tone > 0) marks.push_back(FlacTrackMark{-1, 0});
  for (std::size_t i = 0; i < rendered->songs.size(); ++i) {
    FlacTrackMark mark;
    mark.start_frame = cue_frame_of_sample(rendered->songs[i].start, rate);
    if (i == 0 && lead_in > 0) mark.pregap_frame = cue_frame_of_sample(tone, rate);
    marks.push_back(mark);
  }
  return sink->finish(marks, error);
}

}  // namespace reelcalc
