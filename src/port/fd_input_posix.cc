// POSIX: read(2), taking EINTR in its stride.
#include <unistd.h>

#include <cerrno>
#include <ios>

#include "port/fd_input.h"

namespace reelcalc {

// An end of input is reported as eof without touching the get area, and to_int_type keeps a byte
// of 0xFF from passing for that end.
FdInput::int_type FdInput::underflow() {
  for (;;) {
    ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = errno;
      throw std::ios_base::failure("read");
    }
    if (n == 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(buffer_[0]);
  }
}

}  // namespace reelcalc
