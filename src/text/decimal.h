// Decimal numbers as the report and the console notices write them.
// Reports can run to millions of blocks, so numbers are written straight
// into the output buffer, two digits at a time, rather than through printf.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "core/subset.h"

namespace reelcalc {

// Appends the decimal digits of value to out.
void append_decimal(std::string& out, Subset value);
void append_decimal(std::string& out, std::int64_t value);

// The writers below put digits at p, which has room for them, and return
// the end; they are inline for the report writer's inner loop.
namespace decimal_detail {
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

[[gnu::always_inline]] inline char* put_pair(char* p, std::uint32_t two_digits) {
  std::memcpy(p, kDigitPairs + two_digits * 2, 2);
  return p + 2;
}

// Exactly four digits, with leading zeros.
[[gnu::always_inline]] inline char* put_four(char* p, std::uint32_t v) {
  return put_pair(put_pair(p, v / 100), v % 100);
}

// Below 10000, without leading zeros.
[[gnu::always_inline]] inline char* put_small(char* p, std::uint32_t v) {
  if (v < 10) {
    *p = static_cast<char>('0' + v);
    return p + 1;
  }
  if (v < 100) return put_pair(p, v);
  if (v < 1000) {
    *p = static_cast<char>('0' + v / 100);
    return put_pair(p + 1, v % 100);
  }
  return put_four(p, v);
}

// Exactly eight digits; the halves are independent, so their divisions
// overlap.
[[gnu::always_inline]] inline char* put_eight(char* p, std::uint32_t v) {
  return put_four(put_four(p, v / 10000), v % 10000);
}

// Below 10^8, without leading zeros.
[[gnu::always_inline]] inline char* put_medium(char* p, std::uint32_t v) {
  if (v < 10000) return put_small(p, v);
  return put_four(put_small(p, v / 10000), v % 10000);
}

// Writes v at p without leading zeros; returns the end.
[[gnu::always_inline]] inline char* put_decimal(char* p, std::uint64_t v) {
  constexpr std::uint64_t kTen8 = 100000000;
  if (v < kTen8) return put_medium(p, static_cast<std::uint32_t>(v));
  if (v < kTen8 * kTen8) {
    p = put_medium(p, static_cast<std::uint32_t>(v / kTen8));
  } else {
    p = put_small(p, static_cast<std::uint32_t>(v / (kTen8 * kTen8)));
    p = put_eight(p, static_cast<std::uint32_t>(v / kTen8 % kTen8));
  }
  return put_eight(p, static_cast<std::uint32_t>(v % kTen8));
}

// Subset numbers beyond 64 bits, in pieces of 16 digits.
char* put_wide_decimal(char* p, Subset v);

// Up to 39 digits.
[[gnu::always_inline]] inline char* put_decimal(char* p, Subset v) {
  if ((v >> 64) == 0) return put_decimal(p, static_cast<std::uint64_t>(v));
  return put_wide_decimal(p, v);
}

// Up to 20 characters.
[[gnu::always_inline]] inline char* put_decimal(char* p, std::int64_t v) {
  std::uint64_t magnitude = static_cast<std::uint64_t>(v);
  if (v < 0) {
    *p++ = '-';
    magnitude = std::uint64_t{0} - magnitude;
  }
  return put_decimal(p, magnitude);
}

}  // namespace decimal_detail

using decimal_detail::put_decimal;

}  // namespace reelcalc
