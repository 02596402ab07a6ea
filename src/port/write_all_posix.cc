/*
 * Pushes a buffer through write(2), going on from where the last call stopped.
 */
#include <unistd.h>

#include <cerrno>

#include "port/write_all.h"

namespace reelcalc {

int write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    // Without this exit, a write of 0 bytes would repeat forever.
    if (written <= 0) return written < 0 ? errno : EIO;
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace reelcalc
