// What the page hands the module, read once for every function it calls:
// records of 32-bit numbers, 64-bit floats and byte strings led by their
// length, and the parts of an audio file read so far.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "media/audio_lengths.h"

namespace reelcalc {

// Reads the fields of a record the page wrote, in the order the caller
// knows; past the record's end each reads as 0 or empty.
class WireFields {
 public:
  WireFields(const char* bytes, int size) : p_(bytes), end_(bytes + size) {}
  bool more() const { return p_ < end_; }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    if (end_ - p_ >= 4) std::memcpy(&v, p_, 4);
    p_ += std::min<std::ptrdiff_t>(4, end_ - p_);
    return v;
  }
  double f64() {
    double v = 0;
    if (end_ - p_ >= 8) std::memcpy(&v, p_, 8);
    p_ += std::min<std::ptrdiff_t>(8, end_ - p_);
    return v;
  }
  // A whole number the page wrote as a float.
  std::int64_t i64() { return static_cast<std::int64_t>(f64()); }
  std::string bytes() {
    std::size_t size = u32();
    std::string out(p_, std::min<std::size_t>(size, end_ - p_));
    p_ += out.size();
    return out;
  }

 private:
  const char* p_;
  const char* end_;
};

// The parts of an audio file, each its offset as a 64-bit float, its size
// as a 32-bit number and its bytes, in one buffer: the file of file_size
// bytes as far as they hold it (a part cut short by the buffer's end keeps
// the bytes there are).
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
