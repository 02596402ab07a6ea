// Rows of bits, one bit per total: the tables of reachable totals, of
// single side totals and of pairs of side totals are all made of them, and
// all ask them the same two things.
#pragma once

#include <cstddef>
#include <cstdint>

namespace reelcalc {

// Whether row has a bit set in [lo, hi]; lo <= hi, both within the row.
inline bool any_bit_in(const std::uint64_t* row, std::size_t lo, std::size_t hi) {
  const std::size_t first = lo / 64, last = hi / 64;
  const std::uint64_t from_lo = ~std::uint64_t{0} << (lo % 64);
  const std::uint64_t to_hi = ~std::uint64_t{0} >> (63 - hi % 64);
  if (first == last) return (row[first] & from_lo & to_hi) != 0;
  // The searches ask mostly whether some total near the top of the range
  // is reached, so the top end is looked at first.
  if ((row[last] & to_hi) != 0 || (row[first] & from_lo) != 0) return true;
  for (std::size_t w = last - 1; w > first; --w) {
    if (row[w] != 0) return true;
  }
  return false;
}

inline void set_bit(std::uint64_t* row, std::size_t bit) {
  row[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

inline bool bit_is_set(const std::uint64_t* row, std::size_t bit) {
  return (row[bit / 64] >> (bit % 64) & 1) != 0;
}

// row |= below shifted up by `shift` bits, over the first `words` words of
// both; bits shifted past them are dropped. first_word_mask is applied to
// below's first word as it is read: ~1 leaves out bit 0, which the side
// tables use for "nothing on this side yet" and which moves differently.
// Adding a song of `shift` seconds to every total of a row is this.
inline void or_shifted(std::uint64_t* row, const std::uint64_t* below, std::size_t words,
                       std::size_t shift, std::uint64_t first_word_mask = ~std::uint64_t{0}) {
  const std::size_t shift_words = shift / 64;
  if (shift_words >= words) return;
  const unsigned shift_bits = static_cast<unsigned>(shift % 64);
  const std::uint64_t first = below[0] & first_word_mask;
  if (shift_bits == 0) {
    row[shift_words] |= first;
    for (std::size_t w = shift_words + 1; w < words; ++w) row[w] |= below[w - shift_words];
    return;
  }
  row[shift_words] |= first << shift_bits;
  if (shift_words + 1 < words) {
    row[shift_words + 1] |= (below[1] << shift_bits) | (first >> (64 - shift_bits));
  }
  for (std::size_t w = shift_words + 2; w < words; ++w) {
    row[w] |=
        (below[w - shift_words] << shift_bits) | (below[w - shift_words - 1] >> (64 - shift_bits));
  }
}

}  // namespace reelcalc
