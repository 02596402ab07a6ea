// The rows of bits every table of totals is made of, against a bit-by-bit
// model: ranges that start and end anywhere in a word or span many, and
// shifts by any number of bits, whole words and past the row.
#include "core/bit_rows.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace reelcalc {
namespace {

using Row = std::vector<std::uint64_t>;

bool bit(const Row& row, std::size_t at) { return (row[at / 64] >> (at % 64) & 1) != 0; }

// Rows of `words` words: empty, full, single bits at word edges, and random
// ones of every density.
std::vector<Row> sample_rows(std::size_t words, std::mt19937_64& random) {
  std::vector<Row> rows;
  rows.push_back(Row(words, 0));
  rows.push_back(Row(words, ~std::uint64_t{0}));
  for (std::size_t at : {std::size_t{0}, std::size_t{63}, std::size_t{64}, 64 * words - 1}) {
    if (at >= 64 * words) continue;
    Row row(words, 0);
    row[at / 64] |= std::uint64_t{1} << (at % 64);
    rows.push_back(row);
  }
  for (int density : {1, 8, 32}) {
    Row row(words, 0);
    for (std::size_t at = 0; at < 64 * words; ++at) {
      if (random() % 64 < static_cast<unsigned>(density))
        row[at / 64] |= std::uint64_t{1} << (at % 64);
    }
    rows.push_back(row);
  }
  return rows;
}

std::string text_of(const Row& row) {
  std::string text;
  for (std::size_t at = 0; at < 64 * row.size(); ++at) text += bit(row, at) ? '1' : '0';
  return text;
}

TEST(BitRows, AnyBitInEveryRange) {
  std::mt19937_64 random(64);
  for (std::size_t words : {1, 2, 3, 5}) {
    for (const Row& row : sample_rows(words, random)) {
      const std::size_t bits = 64 * words;
      for (std::size_t lo = 0; lo < bits; ++lo) {
        bool expected = false;
        for (std::size_t hi = lo; hi < bits; ++hi) {
          expected = expected || bit(row, hi);
          ASSERT_EQ(any_bit_in(row.data(), lo, hi), expected)
              << "[" << lo << ", " << hi << "] of " << text_of(row);
        }
      }
    }
  }
}

TEST(BitRows, SetAndReadSingleBits) {
  Row row(3, 0);
  for (std::size_t at : {0, 1, 63, 64, 100, 127, 128, 191}) {
    EXPECT_FALSE(bit_is_set(row.data(), at)) << at;
    set_bit(row.data(), at);
    EXPECT_TRUE(bit_is_set(row.data(), at)) << at;
    EXPECT_TRUE(bit(row, at)) << at;
  }
  int set = 0;
  for (std::size_t at = 0; at < 192; ++at) set += bit(row, at);
  EXPECT_EQ(set, 8);
  set_bit(row.data(), 64);  // already set: stays so, nothing else changes
  EXPECT_EQ(text_of(row).find('1', 65), std::size_t{100});
}

// row | (below with first_word_mask on its first word) << shift, bit by bit.
Row shifted_model(const Row& row, Row below, std::size_t shift, std::uint64_t first_word_mask) {
  below[0] &= first_word_mask;
  Row out = row;
  for (std::size_t at = 0; at < 64 * below.size(); ++at) {
    const std::size_t to = at + shift;
    if (bit(below, at) && to < 64 * out.size()) out[to / 64] |= std::uint64_t{1} << (to % 64);
  }
  return out;
}

TEST(BitRows, OrShiftedByAnyDistance) {
  std::mt19937_64 random(65);
  for (std::size_t words : {1, 2, 3, 5}) {
    const std::vector<Row> rows = sample_rows(words, random);
    for (std::uint64_t mask : {~std::uint64_t{0}, ~std::uint64_t{1}}) {
      for (std::size_t shift = 0; shift <= 64 * words + 65; ++shift) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
          const Row& below = rows[i];
          const Row& row = rows[(i * 7 + shift) % rows.size()];
          Row got = row;
          or_shifted(got.data(), below.data(), words, shift, mask);
          ASSERT_EQ(text_of(got), text_of(shifted_model(row, below, shift, mask)))
              << "shift " << shift << " of " << text_of(below)
              << (mask == ~std::uint64_t{0} ? "" : ", bit 0 left out");
        }
      }
    }
  }
}

// Over fewer words than the rows hold, the words past them stay untouched
// and bits shifted past them are dropped.
TEST(BitRows, OrShiftedStaysWithinTheWordsGiven) {
  Row below(4, ~std::uint64_t{0});
  Row row(4, 0);
  or_shifted(row.data(), below.data(), 2, 70);
  EXPECT_EQ(row[0], 0u);
  EXPECT_EQ(row[1], ~std::uint64_t{0} << 6);
  EXPECT_EQ(row[2], 0u);
  EXPECT_EQ(row[3], 0u);
  // A shift of a whole row or more leaves it as it was.
  Row same(2, 5);
  or_shifted(same.data(), below.data(), 2, 128);
  EXPECT_EQ(same, Row(2, 5));
}

}  // namespace
}  // namespace reelcalc
