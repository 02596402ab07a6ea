/*
 * Owns one zeroed block for the object's lifetime; zero words still take eight bytes, so the
 * request is never empty.
 */
#include "core/zeroed_words.h"

#include <algorithm>

#include "port/zeroed_memory.h"

namespace reelcalc {

ZeroedWords::ZeroedWords(std::size_t words)
    : words_(nullptr), bytes_(std::max<std::size_t>(words, 1) * 8) {
  words_ = static_cast<std::uint64_t*>(take_zeroed_memory(bytes_));
}

ZeroedWords::~ZeroedWords() { give_back_zeroed_memory(words_, bytes_); }

}  // namespace reelcalc
