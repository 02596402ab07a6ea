/*
 * Compares single bytes against ASCII ranges, without the locale, to change case and read digits.
 */
#include "text/ascii_text.h"

namespace reelcalc {

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string upper_case(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // The letters follow on from 9, so 'b' gives 1 + 10 = 11.
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool read_digits(std::string_view text, std::size_t max_digits, std::int64_t* value) {
  if (text.empty() || text.size() > max_digits) return false;
  std::int64_t number = 0;
  for (char c : text) {
    // Leaves *value untouched, even after earlier digits passed.
    if (c < '0' || c > '9') return false;
    // "407" goes 4, 40, 407; 18 digits stay below 10^18, which fits.
    number = number * 10 + (c - '0');
  }
  *value = number;
  return true;
}

}  // namespace reelcalc
