// Zeroed memory for a large table of 64-bit words, given back when the
// table goes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace reelcalc {

// Zeroed memory for a large table (see take_zeroed_memory). Throws
// std::bad_alloc when the system has no room.
class ZeroedWords {
 public:
  explicit ZeroedWords(std::size_t words);
  ZeroedWords(const ZeroedWords&) = delete;
  ZeroedWords& operator=(const ZeroedWords&) = delete;
  ~ZeroedWords();

  std::uint64_t* data() { return words_; }
  const std::uint64_t* data() const { return words_; }

 private:
  std::uint64_t* words_;
  std::size_t bytes_;
};

}  // namespace reelcalc
