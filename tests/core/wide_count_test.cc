// The 256-bit count of two-sided plans, against decimal arithmetic done
// digit by digit: powers up to the top, carries across every limb, division
// and comparison, and the wrap past 2^256.
#include "core/wide_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/plain_numbers.h"

namespace reelcalc {
namespace {

using reelcalc_test::decimal_plus;
using reelcalc_test::decimal_power;
using reelcalc_test::decimal_times;

// The largest 64-bit value, 18446744073709551615. As an addend or divisor it is the extreme case,
// and adding 1 to it carries out of 64 bits.
constexpr std::uint64_t kWord = std::numeric_limits<std::uint64_t>::max();

// Multiplies up from 1, so exponent 0 gives 1. Nothing here checks the range: a power of 2^256 or
// more wraps.
WideCount power_of(std::uint64_t base, int exponent) {
  WideCount value(1);
  for (int i = 0; i < exponent; ++i) value.multiply_add(base, 0);
  return value;
}

// 2^bits - 1.
WideCount ones(int bits) {
  // Each round doubles the value and adds 1, so three rounds go 1, 3, 7. The result has its low
  // bits all set, which lets a single added 1 carry through the whole run.
  WideCount value;
  for (int i = 0; i < bits; ++i) value.multiply_add(2, 1);
  return value;
}

TEST(WideCount, DecimalDigitsAtEveryChunkAndLimbEdge) {
  EXPECT_EQ(WideCount().decimal(), "0");
  EXPECT_EQ(WideCount(0).decimal(), "0");
  EXPECT_EQ(WideCount(7).decimal(), "7");
  // The digits go out nineteen at a time: zeros inside a chunk must stay.
  EXPECT_EQ(WideCount(9999999999999999999ull).decimal(), "9999999999999999999");
  // 10^19 is the first value with twenty digits: a leading chunk of 1, then a chunk of zero that
  // must still print as nineteen zeros.
  EXPECT_EQ(WideCount(10000000000000000000ull).decimal(), "10000000000000000000");
  EXPECT_EQ(WideCount(10000000000000000001ull).decimal(), "10000000000000000001");
  EXPECT_EQ(WideCount(kWord).decimal(), "18446744073709551615");
  WideCount chunk_edge = power_of(10, 38);
  EXPECT_EQ(chunk_edge.decimal(), "1" + std::string(38, '0'));
  // A factor of 1 makes this a plain addition. The lowest chunk becomes 5 and needs eighteen zeros
  // in front of it.
  chunk_edge.multiply_add(1, 5);
  EXPECT_EQ(chunk_edge.decimal(), "1" + std::string(37, '0') + "5");
  for (int k = 0; k < 256; ++k) {
    ASSERT_EQ(power_of(2, k).decimal(), decimal_power(2, k)) << "2^" << k;
  }
  // 3^161 is the largest power of three below 2^256.
  for (int k = 0; k <= 161; ++k) {
    ASSERT_EQ(power_of(3, k).decimal(), decimal_power(3, k)) << "3^" << k;
  }
  // 2^256 - 1, the largest value the count can hold.
  EXPECT_EQ(ones(256).decimal(),
            "115792089237316195423570985008687907853269984665640564039457584007913129639935");
}

TEST(WideCount, MultiplyAddAndAddCarryAcrossEveryLimb) {
  // The fixed seed repeats the same steps on each run, so a reported step number can be
  // reproduced.
  std::mt19937_64 random(256);
  WideCount value;
  std::string digits = "0";
  for (int step = 0; step < 400; ++step) {
    // Keep below 2^256: start over before the digits could pass it.
    if (digits.size() > 70) {
      value = WideCount();
      digits = "0";
    }
    // Every third step adds the largest word. Since those steps are both even and odd,
    // multiply_add and add each meet it.
    const std::uint64_t addend = step % 3 == 0 ? kWord : random();
    if (step % 2 == 0) {
      const int factor = static_cast<int>(random() % 10000);
      // At most 70 digits times 9999 stays under 10^74, well below 2^256 (about 1.16 * 10^77), so
      // the unbounded decimal string and the count cannot part by wrapping.
      value.multiply_add(static_cast<std::uint64_t>(factor), addend);
      digits = decimal_plus(decimal_times(digits, factor), std::to_string(addend));
    } else {
      WideCount other = power_of(2, static_cast<int>(random() % 200));
      other.multiply_add(1, addend);
      // These digits come from decimal() itself, so the check of add relies on the printing tested
      // above.
      std::string other_digits = other.decimal();
      value.add(other);
      digits = decimal_plus(digits, other_digits);
    }
    ASSERT_EQ(value.decimal(), digits) << "step " << step;
  }
  // One carry that runs through every limb.
  WideCount all = ones(192);
  all.add(WideCount(1));
  EXPECT_EQ(all.decimal(), decimal_power(2, 192));
  WideCount through = ones(192);
  through.multiply_add(1, 1);
  EXPECT_EQ(through.decimal(), decimal_power(2, 192));
}

TEST(WideCount, WrapsPast2To256) {
  WideCount top = power_of(2, 255);
  EXPECT_FALSE(top.is_zero());
  // Doubling pushes the only set bit out of the top, leaving zero.
  top.multiply_add(2, 0);
  EXPECT_TRUE(top.is_zero());
  WideCount full = ones(256);
  full.add(WideCount(1));
  EXPECT_TRUE(full.is_zero());
  WideCount again = ones(256);
  // 2^256 - 1 + 3 is 2^256 + 2, which wraps to 2.
  again.multiply_add(1, 3);
  EXPECT_EQ(again.decimal(), "2");
}

TEST(WideCount, DivideAndRemainder) {
  const std::vector<WideCount> values = {WideCount(),     WideCount(1),    WideCount(kWord),
                                         power_of(2, 64), power_of(3, 99), ones(256),
                                         power_of(10, 40)};
  const std::uint64_t divisors[] = {1, 2, 3, 7, 10, 10000000000000000000ull, kWord - 1, kWord};
  for (const WideCount& value : values) {
    for (std::uint64_t divisor : divisors) {
      SCOPED_TRACE(value.decimal() + " / " + std::to_string(divisor));
      const std::uint64_t rest = value.remainder(divisor);
      WideCount quotient = value;
      // divide leaves the quotient in place and returns the remainder, hence the copy; remainder
      // leaves the value as it was.
      EXPECT_EQ(quotient.divide(divisor), rest);
      EXPECT_LT(rest, divisor);
      // quotient * divisor + rest is the value again.
      WideCount back = quotient;
      back.multiply_add(divisor, rest);
      EXPECT_EQ(back.decimal(), value.decimal());
      EXPECT_FALSE(value < quotient);
      // The quotient is strictly smaller only here: 0 / 7 stays 0, and dividing by 1 changes
      // nothing.
      if (divisor > 1 && !value.is_zero()) {
        EXPECT_TRUE(quotient < value);
      }
    }
  }
  // 3^99 is odd, 2^64 is 10^19 * 1 + 8446744073709551616.
  EXPECT_EQ(power_of(3, 99).remainder(2), 1u);
  EXPECT_EQ(power_of(2, 64).remainder(10000000000000000000ull), 8446744073709551616ull);
}

TEST(WideCount, OrderFollowsTheHighestLimbFirst) {
  // Must stay strictly ascending, as the loops take position for order. 3^99 is just under 2^157,
  // so it belongs between 2^128 and 2^192.
  const std::vector<WideCount> ascending = {WideCount(),     WideCount(1),     WideCount(kWord),
                                            power_of(2, 64), ones(65),         power_of(2, 128),
                                            power_of(3, 99), power_of(2, 192), ones(256)};
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      // Covers both directions of each pair, and i == j, where a value must not be less than
      // itself.
      EXPECT_EQ(ascending[i] < ascending[j], i < j)
          << ascending[i].decimal() << " < " << ascending[j].decimal();
    }
  }
  // A value in a low limb never outweighs one in a higher limb.
  WideCount low = ones(128), high = power_of(2, 128);
  EXPECT_TRUE(low < high);
  EXPECT_FALSE(high < low);
}

}  // namespace
}  // namespace reelcalc
