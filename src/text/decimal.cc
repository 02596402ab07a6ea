/*
 * Lays the digits of a number in a stack buffer that holds the longest value, then appends the
 * used part to the string.
 */
#include "text/decimal.h"

namespace reelcalc {
namespace decimal_detail {

// Subset numbers beyond 64 bits, in pieces of 16 digits.
char* put_wide_decimal(char* p, Subset v) {
  constexpr std::uint64_t kTen16 = 10000000000000000ull;
  if ((v >> 64) == 0) return put_decimal(p, static_cast<std::uint64_t>(v));
  // The upper part goes first, without leading zeros; the low 16 digits then keep theirs, so 10^20
  // is 10000 followed by sixteen zeros.
  p = put_wide_decimal(p, v / kTen16);
  std::uint64_t low = static_cast<std::uint64_t>(v % kTen16);
  p = put_eight(p, static_cast<std::uint32_t>(low / 100000000));
  return put_eight(p, static_cast<std::uint32_t>(low % 100000000));
}

}  // namespace decimal_detail

void append_decimal(std::string& out, Subset value) {
  char digits[40];
  out.append(digits, put_decimal(digits, value));
}

void append_decimal(std::string& out, std::int64_t value) {
  char digits[24];
  out.append(digits, put_decimal(digits, value));
}

}  // namespace reelcalc
