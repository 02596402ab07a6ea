// The console and the report file: an Output written to a file descriptor,
// with full chunks written by a thread of its own.
#pragma once

#include <memory>
#include <string_view>

#include "text/output.h"

namespace reelcalc {

// Full chunks are written by a thread of the FdOutput's own while the next
// one is being filled, so that the kernel's copy of a long report overlaps
// the search instead of adding to it. A failure of that write shows in
// failed() from the next full chunk on, and always after flush().
class FdOutput : public Output {
 public:
  // Writes to fd, which the FdOutput does not own.
  explicit FdOutput(int fd);
  ~FdOutput() override;

  bool flush() override;

 protected:
  void pass_on_full_buffer() override;
  void pass_on_long_piece(std::string_view bytes) override;

 private:
  class Background;

  // Waits for the background write and takes over its failure, if any.
  void wait_for_background();
  bool write_all(const char* bytes, std::size_t n);

  int fd_;
  // The buffer being written in the background; both are made on the first
  // full chunk, so short texts never start a thread.
  std::unique_ptr<char[]> spare_;
  std::unique_ptr<Background> background_;
};

}  // namespace reelcalc
