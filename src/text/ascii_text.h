// Byte rules that every reader of names, tags and hand-written files in
// this program shares: ASCII case, hex digits and short runs of digits.
// Bytes beyond ASCII (UTF-8) pass through them unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace reelcalc {

// text with the capitals A to Z as small letters, every other byte as it is.
std::string lower_ascii(std::string_view text);

// The letters a to z in upper case, every other byte as it is: how names
// are shown on the console.
std::string upper_case(std::string text);

// The value of a hex digit of either case, or -1 for any other byte.
int hex_value(char c);

// A run of 1 to max_digits ASCII digits (max_digits at most 18), as a
// number; false for anything else, a sign or a blank included.
bool read_digits(std::string_view text, std::size_t max_digits, std::int64_t* value);

}  // namespace reelcalc
