// The byte stream every text of the program goes through: the console, the
// report file, or memory for tests and the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace reelcalc {

// A byte stream with a large buffer. This one keeps everything in memory
// (see text()); a front-end that writes somewhere derives from it and passes
// the buffer on in chunks of about kFlushAt bytes. The first failure is
// remembered; later writes are dropped, so a report stops at the first byte
// that could not be written.
class Output {
 public:
  static constexpr std::size_t kFlushAt = 1 << 20;
  // The most a single reserve() may ask for without growing the buffer.
  static constexpr std::size_t kMaxReserve = 1 << 16;

  Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  virtual ~Output();

  void write(std::string_view bytes);

  // The fast way to append: reserve(n) returns room for n bytes; write up to
  // n bytes there and hand the end of what was written to commit().
  char* reserve(std::size_t n) {
    if (capacity_ - size_ < n) make_room(n);
    return data_.get() + size_;
  }
  void commit(char* end) {
    size_ = static_cast<std::size_t>(end - data_.get());
    if (size_ >= flush_at_) pass_on_full_buffer();
  }

  // Writes out everything so far and returns once it is written. Returns
  // false once any write has failed.
  virtual bool flush() { return error_ == 0; }
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }  // the errno of the first failure
  // Everything written so far, for an in-memory Output.
  std::string text() const { return std::string(data_.get(), size_); }

 protected:
  // For an Output that passes its bytes on in chunks: a buffer of kFlushAt +
  // kMaxReserve bytes, handed to pass_on_full_buffer() whenever kFlushAt
  // are filled.
  struct InChunks {};
  explicit Output(InChunks);

  // Passes on the full buffer; afterwards size_ is 0 (the buffer may have
  // been swapped for another of the same capacity).
  virtual void pass_on_full_buffer() {}
  // Passes on a piece of kMaxReserve bytes or more as it is, without a copy;
  // called with the buffer flushed and no failure so far.
  virtual void pass_on_long_piece(std::string_view bytes);
  bool in_chunks() const { return flush_at_ != kNever; }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  int error_ = 0;

 private:
  static constexpr std::size_t kNever = SIZE_MAX;

  void make_room(std::size_t n);

  std::size_t flush_at_;
};

}  // namespace reelcalc
