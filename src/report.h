// The report: its head, one block per reported combination, and the
// progress numbers on the console while a report file is written.
#pragma once

#include <cstdint>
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

// A byte stream with a large buffer, written to a file descriptor or, for
// tests, kept in memory. The first failure is remembered; later writes are
// dropped, so a report stops at the first byte that could not be written.
class Output {
 public:
  // Writes to fd, which the Output does not own.
  explicit Output(int fd);
  // Keeps everything in memory (see text()).
  Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void write(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushAt) flush();
  }
  // Gives direct access to the buffer; call done_appending() afterwards.
  std::string& buffer() { return buffer_; }
  void done_appending() {
    if (buffer_.size() >= kFlushAt) flush();
  }

  // Hands the buffer to the file descriptor. Returns false once any write
  // has failed.
  bool flush();
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }  // the errno of the first failure
  // Everything written so far, for an in-memory Output.
  const std::string& text() const { return buffer_; }

 private:
  static constexpr std::size_t kFlushAt = 1 << 18;
  int fd_;
  int error_ = 0;
  std::string buffer_;
};

// Writes the report texts for one run. The console and the report may be
// the same Output (the report on standard output); then no progress
// numbers are shown.
class ReportWriter {
 public:
  ReportWriter(const SongList& list, bool short_format, Output& console, Output& report);

  bool to_file() const { return &console_ != &report_; }

  // "Only those combinations with the following songs will be reported:"
  // and the required songs without their '*'.
  void write_star_list();
  // The input name, shown only in a report file.
  void write_input_name(std::string_view input_file);
  // The display texts of both limits.
  void write_limits();
  // One block: the total, the subset number x, the running count combo and
  // the songs of tape[0..z-1], which holds song numbers in descending order.
  void write_combination(Subset x, const int* tape, int z, TimeValue RunTime, std::int64_t combo);

 private:
  const SongList& list_;
  bool short_format_;
  Output& console_;
  Output& report_;
  // The text each song adds to a block, built once per run.
  std::vector<std::string> song_text_;
};

}  // namespace reelcalc
