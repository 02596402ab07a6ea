// Numbers as text, worked out the plain way (long division, one digit at a
// time), to check the program's fast formatting against.
#pragma once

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

}  // namespace reelcalc_test
