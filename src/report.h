// The report: its head, one block per reported combination, and the
// progress numbers on the console while a report file is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "song_list.h"
#include "time_values.h"

namespace reelcalc {

// A set of songs: bit k-1 stands for song k. 128 bits hold every subset of
// the largest list exactly.
using Subset = unsigned __int128;

// Appends the decimal digits of value to out.
void append_decimal(std::string& out, Subset value);
void append_decimal(std::string& out, std::int64_t value);

// A byte stream with a large buffer, written to a file descriptor in chunks
// of about kFlushAt bytes or, for tests, kept in memory. The first failure is
// remembered; later writes are dropped, so a report stops at the first byte
// that could not be written.
//
// Full chunks are written by a thread of the Output's own while the next one
// is being filled, so that the kernel's copy of a long report overlaps the
// search instead of adding to it. A failure of that write shows in failed()
// from the next full chunk on, and always after flush().
class Output {
 public:
  static constexpr std::size_t kFlushAt = 1 << 20;
  // The most a single reserve() may ask for without growing the buffer.
  static constexpr std::size_t kMaxReserve = 1 << 16;

  // Writes to fd, which the Output does not own.
  explicit Output(int fd);
  // Keeps everything in memory (see text()).
  Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

  void write(std::string_view bytes);

  // The fast way to append: reserve(n) returns room for n bytes; write up to
  // n bytes there and hand the end of what was written to commit().
  char* reserve(std::size_t n) {
    if (capacity_ - size_ < n) make_room(n);
    return data_.get() + size_;
  }
  void commit(char* end) {
    size_ = static_cast<std::size_t>(end - data_.get());
    if (size_ >= kFlushAt && fd_ >= 0) hand_off();
  }

  // Writes out everything so far and returns once it is written. Returns
  // false once any write has failed.
  bool flush();
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }  // the errno of the first failure
  // Everything written so far, for an in-memory Output.
  std::string text() const { return std::string(data_.get(), size_); }

 private:
  class Background;

  void make_room(std::size_t n);
  // Passes the full buffer to the background write and goes on in the other.
  void hand_off();
  // Waits for the background write and takes over its failure, if any.
  void wait_for_background();
  bool write_all(const char* bytes, std::size_t n);

  int fd_;
  int error_ = 0;
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  // The buffer being written in the background; both are made on the first
  // full chunk, so short texts never start a thread.
  std::unique_ptr<char[]> spare_;
  std::unique_ptr<Background> background_;
};

// Writes the report texts for one run. The console and the report may be
// the same Output (the report on standard output); then no progress
// numbers are shown.
class ReportWriter {
 public:
  // Totals handed to the writer count `gap` once more than the songs have
  // gaps between them (see with_gaps); it is taken off where they are shown.
  ReportWriter(const SongList& list, bool short_format, Output& console, Output& report,
               TimeValue gap = 0);

  bool to_file() const { return &console_ != &report_; }

  // "Only those combinations with the following songs will be reported:"
  // and the required songs without their '*'.
  void write_star_list();
  // The input name, shown only in a report file.
  void write_input_name(std::string_view input_file);
  // The display texts of both limits.
  void write_limits();
  // The pause between two songs, shown after the limits.
  void write_gap();
  // How many combinations qualify, where the blocks would start.
  void write_count(std::string_view count);
  // One block: the total, the subset number x, the running count combo and
  // the songs of tape[0..z-1], which holds song numbers in descending order.
  // tape[0..kept-1] must be the first records of the last block's tape.
  void write_combination(Subset x, const int* tape, int z, int kept, TimeValue RunTime,
                         std::int64_t combo);
  // One two-sided plan: side A (subset a, its songs in tape_a[0..za-1] in
  // descending order, its total) with the running count, then side B.
  void write_plan(Subset a, const int* tape_a, int za, TimeValue total_a, Subset b,
                  const int* tape_b, int zb, TimeValue total_b, std::int64_t combo);

 private:
  // Appends the songs of tape[0..z-1] as a block lists them, lowest first.
  void append_songs(std::string& out, const int* tape, int z) const;
  std::string_view song_text(int k) const {
    return std::string_view(song_bytes_.data() + song_start_[k],
                            song_start_[k + 1] - song_start_[k]);
  }

  const SongList& list_;
  bool short_format_;
  TimeValue gap_;
  Output& console_;
  Output& report_;
  // The text each song adds to a block ("Song (k) Title" or "k "), built
  // once per run: song k is song_bytes_[song_start_[k], song_start_[k + 1]).
  std::string song_bytes_;
  std::vector<std::size_t> song_start_;
  // The song lines of the last block, from its highest song down, ending at
  // tape_end_; some bytes to spare follow, for put_text_in_pieces.
  std::string tape_text_;
  std::size_t tape_end_ = 0;
  std::vector<int> tape_;
  std::vector<std::size_t> tape_start_;
  int tape_size_ = 0;
  std::string plan_;  // the block write_plan is building
};

}  // namespace reelcalc
