/*
 * Does arithmetic on a 256-bit number held in four 64-bit limbs. Sums, differences and products
 * run from the lowest limb up, handing on a carry or borrow, while division and comparison start
 * at the highest. decimal and remainder both rest on divide, which overwrites its number, so they
 * work on a copy.
 */
#include "core/wide_count.h"

#include <algorithm>
#include <vector>

namespace reelcalc {

std::string WideCount::decimal() const {
  // Nineteen digits at a time: 10^19 is the largest power of ten below 2^64.
  constexpr std::uint64_t kChunk = 10000000000000000000ull;
  WideCount rest = *this;
  std::vector<std::uint64_t> chunks;
  // The body runs at least once, so zero still yields one chunk and prints "0".
  do {
    chunks.push_back(rest.divide(kChunk));
  } while (!rest.is_zero());
  std::string text = std::to_string(chunks.back());
  for (std::size_t i = chunks.size() - 1; i-- > 0;) {
    std::string digits = std::to_string(chunks[i]);
    // Lower chunks need their leading zeros back: 10^19 + 5 splits into 5 and 1, and the 5 gets 18
    // zeros after the "1".
    text.append(19 - digits.size(), '0');
    text += digits;
  }
  return text;
}

void WideCount::multiply_add(std::uint64_t factor, std::uint64_t addend) {
  unsigned __int128 carry = addend;
  for (std::uint64_t& limb : limbs_) {
    // Cannot overflow: (2^64-1)^2 plus a carry of 2^64-1 is still below 2^128.
    const unsigned __int128 product = static_cast<unsigned __int128>(limb) * factor + carry;
    limb = static_cast<std::uint64_t>(product);
    carry = product >> 64;
  }
}

void WideCount::add(const WideCount& other) {
  unsigned carry = 0;
  for (int i = 0; i < kLimbs; ++i) {
    const unsigned __int128 sum =
        static_cast<unsigned __int128>(limbs_[i]) + other.limbs_[i] + carry;
    limbs_[i] = static_cast<std::uint64_t>(sum);
    carry = static_cast<unsigned>(sum >> 64);
  }
}

void WideCount::subtract(const WideCount& other) {
  unsigned borrow = 0;
  for (int i = 0; i < kLimbs; ++i) {
    // Needs 128 bits: a limb of 2^64-1 plus a borrow is 2^64, which takes 0 here and borrows
    // again.
    const unsigned __int128 taken = static_cast<unsigned __int128>(other.limbs_[i]) + borrow;
    borrow = taken > limbs_[i] ? 1 : 0;
    limbs_[i] = static_cast<std::uint64_t>(limbs_[i] - static_cast<std::uint64_t>(taken));
  }
}

std::uint64_t WideCount::remainder(std::uint64_t divisor) const {
  WideCount copy = *this;
  return copy.divide(divisor);
}

std::uint64_t WideCount::divide(std::uint64_t divisor) {
  unsigned __int128 rest = 0;
  for (int i = kLimbs - 1; i >= 0; --i) {
    const unsigned __int128 part = (rest << 64) | limbs_[i];
    // The quotient fits one limb because rest is below divisor.
    limbs_[i] = static_cast<std::uint64_t>(part / divisor);
    rest = part % divisor;
  }
  return static_cast<std::uint64_t>(rest);
}

bool WideCount::operator<(const WideCount& other) const {
  return std::lexicographical_compare(limbs_.rbegin(), limbs_.rend(), other.limbs_.rbegin(),
                                      other.limbs_.rend());
}

bool WideCount::is_zero() const {
  return std::all_of(limbs_.begin(), limbs_.end(), [](std::uint64_t limb) { return limb == 0; });
}

}  // namespace reelcalc
