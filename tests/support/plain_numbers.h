// Numbers as text, worked out the plain way (long division, one digit at a
// time), to check the program's fast formatting and its wide counts against.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/subset.h"
#include "core/time_value.h"

namespace reelcalc_test {

// The decimal digits of a subset number.
inline std::string plain_decimal(reelcalc::Subset value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

// "M:SS", with a minus sign before a negative total.
inline std::string plain_minutes_and_seconds(reelcalc::TimeValue total) {
  std::uint64_t magnitude =
      total < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(total) : total;
  std::string text = total < 0 ? "-" : "";
  text += std::to_string(magnitude / 60) + ":";
  text += static_cast<char>('0' + magnitude % 60 / 10);
  text += static_cast<char>('0' + magnitude % 60 % 10);
  return text;
}

// Arithmetic on decimal digits without sign or leading zeros, for counts
// past any built-in integer; kept apart from the program's own.

// number * factor, 0 <= factor <= 9999.
inline std::string decimal_times(const std::string& number, int factor) {
  std::string out;
  int carry = 0;
  for (auto it = number.rbegin(); it != number.rend(); ++it) {
    const int v = (*it - '0') * factor + carry;
    out += static_cast<char>('0' + v % 10);
    carry = v / 10;
  }
  for (; carry != 0; carry /= 10) out += static_cast<char>('0' + carry % 10);
  while (out.size() > 1 && out.back() == '0') out.pop_back();
  std::reverse(out.begin(), out.end());
  return out;
}

inline std::string decimal_power(int base, int exponent) {
  std::string value = "1";
  for (int i = 0; i < exponent; ++i) value = decimal_times(value, base);
  return value;
}

inline std::string decimal_plus(const std::string& a, const std::string& b) {
  std::string out;
  int carry = 0;
  for (std::size_t i = 0; i < a.size() || i < b.size() || carry != 0; ++i) {
    const int v = carry + (i < a.size() ? a[a.size() - 1 - i] - '0' : 0) +
                  (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
    out += static_cast<char>('0' + v % 10);
    carry = v / 10;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

inline std::string decimal_plus_one(const std::string& number) { return decimal_plus(number, "1"); }

// a - b for a >= b.
inline std::string decimal_minus(const std::string& a, const std::string& b) {
  std::string out;
  int borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    int v = (a[a.size() - 1 - i] - '0') - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
    borrow = v < 0;
    out += static_cast<char>('0' + (v + 10) % 10);
  }
  while (out.size() > 1 && out.back() == '0') out.pop_back();
  std::reverse(out.begin(), out.end());
  return out;
}

// number / 2, rounded down.
inline std::string decimal_half(const std::string& number) {
  std::string out;
  int rest = 0;
  for (char digit : number) {
    const int v = rest * 10 + (digit - '0');
    out += static_cast<char>('0' + v / 2);
    rest = v % 2;
  }
  const std::size_t first = out.find_first_not_of('0');
  return first == std::string::npos ? "0" : out.substr(first);
}

}  // namespace reelcalc_test
