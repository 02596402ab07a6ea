#include "audio/side_work.h"

#include <algorithm>
#include <cmath>

#include "audio/loudness.h"
#include "audio/side_layout.h"
#include "text/decimal.h"

namespace reelcalc {

namespace {

constexpr unsigned kMostThreads = 16;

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

}  // namespace

std::string song_name(std::size_t index, const SideSong& song) {
  std::string text = "song ";
  append_decimal(text, static_cast<std::int64_t>(index + 1));
  text += ", " + song.title;
  return text;
}

// What a worker does next: decode a song, measure or encode one of its
// pieces, or close a spool given back.
struct SideWork::Task {
  enum { kDecode, kMeasure, kEncode, kClose } kind = kDecode;
  std::size_t song = 0, piece = 0;
  int generation = 0;
  double gain = 1.0;
  std::int64_t first_sample = -1;  // the piece's place in the side, where known
  int spool = -1;                  // the spool to close
};

SideWork::SideWork(const std::vector<SideSong>& songs, std::int64_t first_song,
                   std::int64_t gap_samples, const RenderSettings& settings, SongSteps* steps,
                   SideRendered* rendered)
    : songs_(songs),
      settings_(settings),
      steps_(steps),
      rendered_(rendered),
      first_song_(first_song),
      gap_samples_(gap_samples),
      piece_length_(piece_frames(settings.rate)),
      count_(songs.size()),
      jobs_(songs.size()) {
  // Each worker takes a few megabytes at most: the cores, up to a bound
  // that keeps the whole under 100 MB on any machine.
  threads_ = settings.threads ? settings.threads
                              : std::min(kMostThreads, std::thread::hardware_concurrency());
  threads_ = std::max(1u, threads_);
  // A song starts decoding only this many songs ahead of the one being
  // written, which bounds the spools on disk while a worker that has
  // decoded one song can go on to the next; with one gain for the whole
  // side every song is measured before the first is shaped.
  ahead_ = settings.peak ? count_ : 2 * static_cast<std::size_t>(threads_);
  // Pieces encoded ahead of the writer, which bounds the memory.
  most_pieces_ = 2 * static_cast<std::size_t>(threads_);
  peaks_needed_ = settings.loudness || settings.peak;
  // A side of at least two songs for each worker keeps every core busy
  // decoding: each song's true peak is then measured as it decodes, by the
  // meter that measures its loudness, from the samples at hand rather than
  // read back from its spool. Fewer songs have their true peaks measured
  // in pieces on all the cores, so that no song's decode and meter in turn
  // hold up the side.
  // Matched alone, a song's true peak counts only where it could hold its
  // gain under the ceiling, which its loudness and largest sample tell
  // once it is decoded: it is then measured from the spool where it could,
  // and nowhere else.
  peak_after_decoding_ = settings.loudness && !settings.peak;
  peak_while_decoding_ =
      peaks_needed_ && !peak_after_decoding_ && count_ >= 2 * static_cast<std::size_t>(threads_);
  place_songs();
}

SideWork::~SideWork() {
  stop();
  for (const SongJob& job : jobs_) {
    if (job.spool >= 0) steps_->close_spool(job.spool);
  }
}

void SideWork::start() {
  for (unsigned i = 0; i < threads_; ++i) workers_.emplace_back([this] { work(); });
}

void SideWork::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    to_work_.notify_all();
  }
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  for (int spool : spent_) steps_->close_spool(spool);
  spent_.clear();
}

// Each song's place in the side, known once the songs before it are
// decoded, so that its FLAC frames are numbered where they are encoded.
void SideWork::place_songs() {
  std::int64_t at = first_song_;
  for (std::size_t i = 0; i < count_; ++i) {
    if (i > 0) at += gap_samples_;
    jobs_[i].start = at;
    if (jobs_[i].stage != SongStage::kDecoded) break;
    at += jobs_[i].result.samples;
  }
}

// Settles the gains that can be settled once song i is decoded and, where
// needed, measured whole.
void SideWork::settle(std::size_t i) {
  SongJob& job = jobs_[i];
  if (job.stage != SongStage::kDecoded || job.settled) return;
  if (peaks_needed_ && job.measured < job.pieces.size()) return;
  job.settled = true;
  const bool exact_changed = job.exact_at_end != job.exact;
  job.exact = job.exact_at_end;
  if (!settings_.peak) {
    settle_own_gain(&job, exact_changed);
  } else if (++settled_songs_ == count_) {
    settle_side_gain();
  }
}

// Without a true peak to wait for, a song's pieces are encoded while it
// decodes at the gain it will have unless it passes full scale, and
// encoded again where it does.
void SideWork::settle_own_gain(SongJob* job, bool exact_changed) {
  const double gain = settled_gain(job, settings_, 0.0);
  if (job->encodable && (gain != job->gain || exact_changed)) {
    ++job->generation;
    job->encode_from = 0;
    for (Piece& piece : job->pieces) {
      if (piece.stage == PieceStage::kDone) --pieces_held_;
      if (piece.stage != PieceStage::kDone && piece.stage != PieceStage::kWritten) continue;
      piece.stage = PieceStage::kWaiting;
      piece.encoded = EncodedPiece();
      piece.peak = 0;
    }
  }
  job->gain = gain;
  job->encodable = job->gained = true;
}

// One gain for the whole side, once every song is measured.
void SideWork::settle_side_gain() {
  double highest = 0.0;
  for (const SongJob& other : jobs_) {
    // A song that failed stops the side: no gain for it.
    if (other.stage != SongStage::kDecoded) return;
    highest =
        std::max(highest, other.true_peak * std::pow(10.0, own_gain_db(other, settings_) / 20.0));
  }
  const double side_gain_db = side_peak_gain_db(highest, *settings_.peak);
  side_gained_ = true;
  rendered_->side_gain_db = side_gain_db;
  for (SongJob& other : jobs_) {
    other.gain = settled_gain(&other, settings_, side_gain_db);
    other.encodable = other.gained = true;
  }
}

bool SideWork::ready(const SongJob& job, std::size_t k) const {
  return job.stage == SongStage::kDecoded ||
         (job.stage == SongStage::kDecoding &&
          job.spooled >= static_cast<std::int64_t>(k + 1) * piece_length_);
}

bool SideWork::measure_task(std::size_t i, Task* task) {
  SongJob& job = jobs_[i];
  if (!peaks_needed_ || peak_while_decoding_) return false;
  if (peak_after_decoding_ && job.stage != SongStage::kDecoded) return false;
  while (job.measure_from < job.pieces.size() &&
         job.pieces[job.measure_from].measure != PieceStage::kWaiting)
    ++job.measure_from;
  const std::size_t k = job.measure_from;
  if (k >= job.pieces.size() || !ready(job, k)) return false;
  job.pieces[k].measure = PieceStage::kWorking;
  *task = Task{Task::kMeasure, i, k, 0, 1.0, -1};
  return true;
}

// The writer's next pieces may always start, so that it never waits on
// later ones holding all the room.
bool SideWork::encode_task(std::size_t i, Task* task) {
  SongJob& job = jobs_[i];
  if (!job.encodable) return false;
  while (job.encode_from < job.pieces.size() &&
         job.pieces[job.encode_from].stage != PieceStage::kWaiting)
    ++job.encode_from;
  const std::size_t k = job.encode_from;
  if (k >= job.pieces.size() || !ready(job, k)) return false;
  if (pieces_held_ >= most_pieces_ && !(i == head_ && k < job.written + threads_)) return false;
  Piece& piece = job.pieces[k];
  piece.stage = PieceStage::kWorking;
  piece.generation = job.generation;
  ++pieces_held_;
  *task = Task{Task::kEncode,
               i,
               k,
               job.generation,
               job.gain,
               job.start < 0 ? -1 : job.start + static_cast<std::int64_t>(k) * piece_length_};
  return true;
}

// Measuring and encoding the song nearest the writer come first, then a
// song to decode, then the pieces of the songs after it.
bool SideWork::next_task(Task* task) {
  if (!spent_.empty()) {
    task->kind = Task::kClose;
    task->spool = spent_.back();
    spent_.pop_back();
    return true;
  }
  if (head_ < count_ && (measure_task(head_, task) || encode_task(head_, task))) return true;
  if (next_decode_ < count_ && next_decode_ < head_ + ahead_) {
    SongJob& job = jobs_[next_decode_];
    job.stage = SongStage::kDecoding;
    // Without a true peak to measure, its pieces start at 0 dB.
    job.encodable = !peaks_needed_;
    *task = Task{Task::kDecode, next_decode_++, 0, 0, 1.0, -1};
    return true;
  }
  for (std::size_t i = head_ + 1; i < count_ && i < head_ + ahead_; ++i) {
    if (measure_task(i, task) || encode_task(i, task)) return true;
  }
  return false;
}

void SideWork::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Task task;
    to_work_.wait(lock, [&] { return cancelled_ || next_task(&task); });
    if (cancelled_) return;
    if (task.kind == Task::kClose) {
      lock.unlock();
      steps_->close_spool(task.spool);
      lock.lock();
      continue;
    }
    // A decode, or a measure that settles its song's gain, may let many
    // pieces start; any task may let the writer go on.
    bool more = task.kind == Task::kDecode;
    if (task.kind == Task::kDecode) decode(task, lock);
    if (task.kind == Task::kMeasure) more = measure(task, lock);
    if (task.kind == Task::kEncode) encode(task, lock);
    if (more) to_work_.notify_all();
    to_write_.notify_one();
  }
}

void SideWork::decode(const Task& task, std::unique_lock<std::mutex>& lock) {
  SongJob& job = jobs_[task.song];
  lock.unlock();
  auto spooled = [&](std::int64_t frames) {
    std::lock_guard<std::mutex> hold(mutex_);
    job.spooled = frames;
    const auto pieces = static_cast<std::size_t>(frames / piece_length_);
    if (job.pieces.size() < pieces) job.pieces.resize(pieces);
    to_work_.notify_one();
  };
  const bool ok = steps_->decode(task.song, peak_while_decoding_, spooled, &job);
  lock.lock();
  if (!ok) {
    job.stage = SongStage::kFailed;
    if (settings_.peak) ++settled_songs_;
    return;
  }
  job.stage = SongStage::kDecoded;
  job.spooled = job.result.samples;
  job.pieces.resize(
      static_cast<std::size_t>((job.result.samples + piece_length_ - 1) / piece_length_));
  if (peak_while_decoding_) job.measured = job.pieces.size();
  if (peak_after_decoding_ && !true_peak_may_hold(job.result.loudness, job.result.sample_peak,
                                                  settings_.rate, *settings_.loudness)) {
    for (Piece& piece : job.pieces) piece.measure = PieceStage::kDone;
    job.measured = job.pieces.size();
  }
  place_songs();
  settle(task.song);
}

// Whether the song's gain settled with this piece.
bool SideWork::measure(const Task& task, std::unique_lock<std::mutex>& lock) {
  SongJob& job = jobs_[task.song];
  const std::int64_t frames = job.spooled;
  lock.unlock();
  double peak = 0.0;
  std::string why;
  const bool ok = steps_->measure(task.piece, frames, job.spool, &peak, &why);
  lock.lock();
  job.true_peak = std::max(job.true_peak, peak);
  ++job.measured;
  if (!ok && job.error.empty()) job.error = song_name(task.song, songs_[task.song]) + ": " + why;
  const bool settled = job.settled;
  settle(task.song);
  return job.settled != settled;
}

void SideWork::encode(const Task& task, std::unique_lock<std::mutex>& lock) {
  SongJob& job = jobs_[task.song];
  const std::int64_t frames = job.spooled;
  const bool exact = job.exact;
  lock.unlock();
  Piece made;
  std::string why;
  const bool ok = steps_->encode(task.song, task.piece, frames, task.gain, exact, task.first_sample,
                                 job.spool, &made, &why);
  lock.lock();
  Piece& piece = job.pieces[task.piece];
  if (task.generation != job.generation) {
    // Encoded at a gain the song no longer has: made again.
    piece.stage = PieceStage::kWaiting;
    job.encode_from = std::min(job.encode_from, task.piece);
    --pieces_held_;
    return;
  }
  piece.encoded = std::move(made.encoded);
  piece.peak = made.peak;
  piece.stage = PieceStage::kDone;
  if (!ok && job.error.empty()) job.error = song_name(task.song, songs_[task.song]) + ": " + why;
}

// Under the lock: the message of a song that failed, this one's first.
std::string SideWork::failure(const SongJob& job) const {
  std::string error = job.error;
  for (const SongJob& other : jobs_) {
    if (error.empty() && other.stage == SongStage::kFailed) error = other.error;
  }
  return error;
}

// Waits until song i may go into the side: its gain is final or, early,
// its first piece is encoded. With one gain for the side, a song that
// failed anywhere stops it.
bool SideWork::wait_to_write(std::size_t i, bool early, std::string* error) {
  SongJob& job = jobs_[i];
  std::unique_lock<std::mutex> lock(mutex_);
  head_ = i;
  to_work_.notify_all();
  to_write_.wait(lock, [&] {
    return job.stage == SongStage::kFailed || job.gained || !job.error.empty() ||
           (settings_.peak && settled_songs_ == count_ && !side_gained_) ||
           (early && !job.pieces.empty() && job.pieces[0].stage == PieceStage::kDone);
  });
  if (job.stage == SongStage::kFailed || !job.error.empty() || (!job.gained && !early) ||
      (!job.gained && job.pieces.empty())) {
    *error = failure(job);
    return false;
  }
  return true;
}

// A WAV side's pieces may be written before their song has decoded whole
// (early), at the gain it has unless it passes full scale, and written
// again in place where it does: each piece in turn, then again those
// written at a gain the song no longer has.
bool SideWork::write_song(std::size_t i, bool early, SideSink* sink, const RenderEvents& events,
                          std::int64_t* written, std::string* error) {
  SongJob& job = jobs_[i];
  if (!wait_to_write(i, early, error)) return false;
  if (i > 0) {
    if (!sink->silence(gap_samples_, error)) return false;
    *written += gap_samples_;
  }
  job.result.start = *written;
  bool told = false;
  auto tell = [&] {
    if (!told && events.song_written) events.song_written(i, job.result);
    told = true;
  };
  if (job.gained) tell();
  for (int pass = 0;; ++pass) {
    if (!write_pass(job, pass, sink, events, *written, error)) return false;
    if (written_whole(job)) break;
    tell();
  }
  tell();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    spent_.push_back(job.spool);
    job.spool = -1;
    to_work_.notify_one();
  }
  *written += job.result.samples;
  rendered_->songs.push_back(job.result);
  return true;
}

bool SideWork::write_pass(SongJob& job, int pass, SideSink* sink, const RenderEvents& events,
                          std::int64_t written, std::string* error) {
  for (std::size_t k = 0;; ++k) {
    Piece* piece = nullptr;
    const Take take = take_piece(job, k, pass, &piece, error);
    if (take == Take::kFailed) return false;
    if (take == Take::kEnd) return true;
    if (take == Take::kStands) continue;
    const std::int64_t at = static_cast<std::int64_t>(k) * piece_length_;
    const bool ok = pass == 0 ? sink->piece(piece->encoded, error)
                              : sink->rewrite(job.result.start + at, piece->encoded, error);
    give_back(job, k, pass);
    if (!ok) return false;
    if (events.progress && pass == 0)
      events.progress(written + std::min(job.result.samples, at + piece_length_));
  }
}

// Waits for piece k of the song, encoded at the gain it has, and marks it
// being written; on a later pass, one already in the side at that gain
// stands.
SideWork::Take SideWork::take_piece(SongJob& job, std::size_t k, int pass, Piece** piece,
                                    std::string* error) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto stands = [&] { return job.pieces[k].written_generation == job.generation; };
  to_write_.wait(lock, [&] {
    if (!job.error.empty() || job.stage == SongStage::kFailed) return true;
    if (k >= job.pieces.size()) return job.gained;
    if (pass > 0 && stands()) return true;
    return job.pieces[k].stage == PieceStage::kDone && job.pieces[k].generation == job.generation;
  });
  if (!job.error.empty() || job.stage == SongStage::kFailed) {
    *error = failure(job);
    return Take::kFailed;
  }
  if (k >= job.pieces.size()) return Take::kEnd;
  if (pass > 0 && stands()) return Take::kStands;
  *piece = &job.pieces[k];
  (*piece)->stage = PieceStage::kWriting;
  return Take::kPiece;
}

// The piece's memory goes back as soon as it is in the side; one whose
// song's gain changed meanwhile is made again.
void SideWork::give_back(SongJob& job, std::size_t k, int pass) {
  std::lock_guard<std::mutex> lock(mutex_);
  Piece& piece = job.pieces[k];
  piece.written_generation = piece.generation;
  piece.encoded = EncodedPiece();
  piece.stage = piece.generation == job.generation ? PieceStage::kWritten : PieceStage::kWaiting;
  if (piece.stage == PieceStage::kWaiting) job.encode_from = std::min(job.encode_from, k);
  --pieces_held_;
  if (pass == 0) ++job.written;
  to_work_.notify_one();
}

// Whether every piece of the song is in the side at the gain it has; then
// its largest sample counts for the side's.
bool SideWork::written_whole(SongJob& job) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Piece& piece : job.pieces) {
    if (piece.written_generation != job.generation) return false;
  }
  for (const Piece& piece : job.pieces) rendered_->peak = std::max(rendered_->peak, piece.peak);
  return true;
}

}  // namespace reelcalc
