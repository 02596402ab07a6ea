/*
 * Appends bytes to one heap buffer, which either grows to hold everything or, in chunks, is
 * flushed to make room.
 */
#include "text/output.h"

#include <cstring>

namespace reelcalc {

Output::Output() : data_(new char[4096]), capacity_(4096), flush_at_(kNever) {}

Output::Output(InChunks)
    : data_(new char[kFlushAt + kMaxReserve]),
      capacity_(kFlushAt + kMaxReserve),
      flush_at_(kFlushAt) {}

Output::~Output() = default;

void Output::make_room(std::size_t n) {
  if (in_chunks()) {
    flush();
    if (capacity_ >= n) return;
  }
  // Doubles, or takes the exact need where that is more: 4096 full bytes and a request for 10000
  // give 14096.
  std::size_t capacity = capacity_ * 2 > size_ + n ? capacity_ * 2 : size_ + n;
  std::unique_ptr<char[]> data(new char[capacity]);
  std::memcpy(data.get(), data_.get(), size_);
  // Pointers from an earlier reserve() end here, so commit() must get one from the latest.
  data_ = std::move(data);
  capacity_ = capacity;
}

void Output::write(std::string_view bytes) {
  if (in_chunks() && bytes.size() >= kMaxReserve) {
    // A long piece (a huge title) goes out as it is, without a copy.
    if (flush()) pass_on_long_piece(bytes);
    return;
  }
  char* p = reserve(bytes.size());
  std::memcpy(p, bytes.data(), bytes.size());
  commit(p + bytes.size());
}

void Output::pass_on_long_piece(std::string_view bytes) {
  char* p = reserve(bytes.size());
  std::memcpy(p, bytes.data(), bytes.size());
  size_ += bytes.size();
}

}  // namespace reelcalc
