// The one encoding between the page and its module, both ways: a record is
// a row of fields, each a 32-bit number, a 64-bit float or a byte string
// led by its length as 32 bits, all little-endian, in the order its
// function's comment gives. The page hands its records over so, and every
// answer comes back so, in the one answer buffer (rc_answer() and
// rc_answer_size() in door.h); a text is an answer of one byte string.
// Also here: the parts of an audio file read so far, a record of its own.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "media/audio_lengths.h"

namespace reelcalc {

// A whole number the page wrote as a float; one no 64-bit count holds
// (not a number, or past 2^63 either way) reads as 0.
inline std::int64_t whole_number(double v) {
  return std::isfinite(v) && std::fabs(v) < 9.2e18 ? static_cast<std::int64_t>(v) : 0;
}

// Writes the fields of a record.
class WireWriter {
 public:
  void clear() { bytes_.clear(); }
  WireWriter& u32(std::uint32_t v) {
    bytes_.append(reinterpret_cast<const char*>(&v), 4);
    return *this;
  }
  WireWriter& f64(double v) {
    bytes_.append(reinterpret_cast<const char*>(&v), 8);
    return *this;
  }
  WireWriter& bytes(std::string_view v) {
    u32(static_cast<std::uint32_t>(v.size()));
    bytes_.append(v.data(), v.size());
    return *this;
  }
  const std::string& data() const { return bytes_; }

 private:
  std::string bytes_;
};

// The answer of the last call into the module, emptied for the next one:
// each function that answers starts here and writes its fields.
WireWriter& new_answer();
// The answer as it stands, for rc_answer().
const std::string& last_answer();

// Reads the fields of a record the page wrote, in the order the caller
// knows; past the record's end each reads as 0 or empty, and a string
// whose length runs past the end keeps the bytes there are.
class WireFields {
 public:
  WireFields(const char* bytes, int size)
      : p_(bytes), end_(bytes + (bytes && size > 0 ? size : 0)) {}
  explicit WireFields(std::string_view bytes) : p_(bytes.data()), end_(p_ + bytes.size()) {}
  bool more() const { return p_ < end_; }
  std::size_t left() const { return static_cast<std::size_t>(end_ - p_); }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    take(&v, 4);
    return v;
  }
  double f64() {
    double v = 0;
    take(&v, 8);
    return v;
  }
  // A whole number written as a float (see whole_number).
  std::int64_t i64() { return whole_number(f64()); }
  std::string bytes() {
    const std::uint32_t stated = u32();
    const std::size_t size = std::min<std::size_t>(stated, left());
    std::string out(p_, size);
    p_ += size;
    return out;
  }
  // A count of items that follow, each at least `least` bytes long: no
  // more than the bytes left can hold, whatever the record says.
  std::size_t count(std::size_t least) {
    const std::uint32_t stated = u32();
    return std::min<std::size_t>(stated, left() / least);
  }

 private:
  void take(void* v, std::size_t size) {
    if (left() >= size) std::memcpy(v, p_, size);
    p_ += std::min(size, left());
  }

  const char* p_;
  const char* end_;
};

// The parts of an audio file, each its offset as a float and its bytes,
// in one record: the file of file_size bytes as far as they hold it (a
// part cut short by the record's end keeps the bytes there are).
inline FileParts file_parts_from_wire(const char* parts, int parts_size, double file_size) {
  FileParts file;
  file.size = std::max<std::int64_t>(0, whole_number(file_size));
  for (WireFields f(parts, parts_size); f.left() >= 12;) {
    const std::int64_t offset = f.i64();
    std::string bytes = f.bytes();
    if (offset >= 0) add_file_part(&file, offset, std::move(bytes));
  }
  return file;
}

}  // namespace reelcalc
