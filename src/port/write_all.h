// Writing a whole buffer to a file descriptor, however the system splits
// the write: the one loop behind the console, the report, the playlists and
// reelcalc-list's output.
#pragma once

#include <cstddef>
#include <string_view>

namespace reelcalc {

// Writes every byte of bytes to fd, retrying interrupted and short writes;
// 0, or the errno of the failure (EIO for a write that wrote nothing).
int write_all(int fd, std::string_view bytes);

}  // namespace reelcalc
