// The parts of an audio file as the page hands them to the module: for each
// part its offset as a 64-bit float, its size as a 32-bit number, and its
// bytes, in one buffer. One reading of that layout for every reader of
// lengths the page calls.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "media/audio_lengths.h"

namespace reelcalc {

// The file of file_size bytes, as far as `parts` holds it; a part cut short
// by the buffer's end keeps the bytes there are.
inline FileParts file_parts_from_wire(const char* parts, int parts_size, double file_size) {
  FileParts file;
  file.size = static_cast<std::int64_t>(file_size);
  for (const char* p = parts; parts + parts_size - p >= 12;) {
    double offset;
    std::uint32_t size;
    std::memcpy(&offset, p, 8);
    std::memcpy(&size, p + 8, 4);
    p += 12;
    size = static_cast<std::uint32_t>(std::min<std::ptrdiff_t>(size, parts + parts_size - p));
    add_file_part(&file, static_cast<std::int64_t>(offset), std::string(p, size));
    p += size;
  }
  return file;
}

}  // namespace reelcalc
