// The order of a side's work on all the cores: its songs decoded side by
// side, each once, into spools; their true peaks measured and their
// samples encoded in pieces by whichever worker is free, the song nearest
// the writer first; their gains settled as soon as they can be; and one
// writer putting the pieces into the side in order, each piece's memory
// given back once it is in. What is done to a song over its spool comes
// from SongSteps, so that the order knows nothing of files or decoders.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/side_render.h"
#include "audio/side_sink.h"

namespace reelcalc {

enum class SongStage { kWaiting, kDecoding, kDecoded, kFailed };
enum class PieceStage { kWaiting, kWorking, kDone, kWriting, kWritten };

// A piece of a song: piece_frames() of its frames (its last shorter).
struct Piece {
  PieceStage measure = PieceStage::kWaiting;  // its true peak, where one is needed
  PieceStage stage = PieceStage::kWaiting;    // its samples shaped and encoded
  int generation = 0;                         // the gain it was encoded with
  int written_generation = -1;                // the gain it is in the side with
  EncodedPiece encoded;
  std::int32_t peak = 0;  // its largest sample's size, as encoded
};

// A song as the work holds it, under the work's lock but for what
// SongSteps::decode sets while it decodes.
struct SongJob {
  SongStage stage = SongStage::kWaiting;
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
};

// "song N, TITLE", as messages name a song.
std::string song_name(std::size_t index, const SideSong& song);

// What is done to one song over its spool.
class SongSteps {
 public:
  virtual ~SongSteps() = default;
  // Decodes song i once into a spool of its own (job->spool), setting
  // job->exact as soon as the stream opens and telling `spooled` how many
  // frames the spool holds as it grows (in whole pieces); at the end,
  // job->exact_at_end and job->result's samples, sample peak and, where
  // matched, loudness, and with peak_too job->true_peak. False with
  // job->error, the song named.
  virtual bool decode(std::size_t i, bool peak_too,
                      const std::function<void(std::int64_t)>& spooled, SongJob* job) = 0;
  // The true peak, linear, of piece k of a song of `frames` in spool.
  virtual bool measure(std::size_t k, std::int64_t frames, int spool, double* peak,
                       std::string* error) = 0;
  // Piece k of song i shaped at `gain` and encoded into *piece, its FLAC
  // frames numbered from first_sample in the side where that is known
  // (not -1).
  virtual bool encode(std::size_t i, std::size_t k, std::int64_t frames, double gain, bool exact,
                      std::int64_t first_sample, int spool, Piece* piece, std::string* error) = 0;
  virtual void close_spool(int spool) = 0;
};

class SideWork {
 public:
  // The songs from first_song in the side on, gap_samples apart.
  SideWork(const std::vector<SideSong>& songs, std::int64_t first_song, std::int64_t gap_samples,
           const RenderSettings& settings, SongSteps* steps, SideRendered* rendered);
  ~SideWork();
  SideWork(const SideWork&) = delete;
  SideWork& operator=(const SideWork&) = delete;

  void start();  // the workers
  void stop();   // them, at once

  // Writes song i into the side at *written (after its pause), moving
  // *written past it and adding it to rendered->songs; false with the
  // message where it or, with one gain for the side, any song failed.
  // early: its pieces may go in before the song has decoded whole, and
  // be written again in place (sink->rewritable()) where its gain changes.
  bool write_song(std::size_t i, bool early, SideSink* sink, const RenderEvents& events,
                  std::int64_t* written, std::string* error);

 private:
  struct Task;
  enum class Take { kPiece, kStands, kEnd, kFailed };

  // Under the lock.
  void place_songs();
  void settle(std::size_t i);
  void settle_own_gain(SongJob* job, bool exact_changed);
  void settle_side_gain();
  bool ready(const SongJob& job, std::size_t k) const;
  bool measure_task(std::size_t i, Task* task);
  bool encode_task(std::size_t i, Task* task);
  bool next_task(Task* task);
  std::string failure(const SongJob& job) const;

  // Each worker.
  void work();
  void decode(const Task& task, std::unique_lock<std::mutex>& lock);
  bool measure(const Task& task, std::unique_lock<std::mutex>& lock);
  void encode(const Task& task, std::unique_lock<std::mutex>& lock);

  // The writer.
  bool wait_to_write(std::size_t i, bool early, std::string* error);
  bool write_pass(SongJob& job, int pass, SideSink* sink, const RenderEvents& events,
                  std::int64_t written, std::string* error);
  Take take_piece(SongJob& job, std::size_t k, int pass, Piece** piece, std::string* error);
  void give_back(SongJob& job, std::size_t k, int pass);
  bool written_whole(SongJob& job);

  const std::vector<SideSong>& songs_;
  const RenderSettings& settings_;
  SongSteps* const steps_;
  SideRendered* const rendered_;
  const std::int64_t first_song_, gap_samples_, piece_length_;
  const std::size_t count_;
  unsigned threads_ = 1;
  std::size_t ahead_ = 0, most_pieces_ = 0;
  bool peaks_needed_ = false, peak_while_decoding_ = false, peak_after_decoding_ = false;

  std::vector<SongJob> jobs_;
  std::mutex mutex_;
  // Workers wait on to_work_; the writer, on to_write_.
  std::condition_variable to_work_, to_write_;
  std::size_t next_decode_ = 0, settled_songs_ = 0, head_ = 0, pieces_held_ = 0;
  bool cancelled_ = false, side_gained_ = false;
  // Spools of songs written whole, to be closed by a worker: closing one
  // gives back its pages, which takes long enough to hold up the writer.
  std::vector<int> spent_;
  std::vector<std::thread> workers_;
};

}  // namespace reelcalc
