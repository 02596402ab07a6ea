// A part of a file read whole through an environment, at any place: what
// the media layer asks of a file it walks.
#pragma once

#include <cstdint>
#include <string>

#include "port/env.h"

namespace reelcalc {

// The `size` bytes of the file open on handle from `offset` into *bytes;
// false where it cannot be read or ends before them.
inline bool read_file_part(Env& env, int handle, std::int64_t offset, std::int64_t size,
                           std::string* bytes) {
  if (offset < 0 || size < 0) return false;
  bytes->resize(static_cast<std::size_t>(size));
  int error = 0;
  for (std::int64_t got = 0; got < size;) {
    const long n = env.read_at(handle, &(*bytes)[static_cast<std::size_t>(got)],
                               static_cast<std::size_t>(size - got),
                               static_cast<std::uint64_t>(offset + got), &error);
    if (n <= 0) return false;
    got += n;
  }
  return true;
}

}  // namespace reelcalc
