#include "text/time_values.h"

#include <charconv>

namespace reelcalc {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// White space as the C library's number readers skip it.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The largest magnitude a value of either sign may have: one more than kMax
// for negative values, so that the most negative total reads back as itself.
std::uint64_t magnitude_limit(bool negative) {
  return negative ? std::uint64_t{kMax} + 1 : std::uint64_t{kMax};
}

// Reads digits from text[i] on into a magnitude clamped at magnitude_limit.
std::uint64_t read_digits(std::string_view text, std::size_t& i, bool negative) {
  const std::uint64_t limit = magnitude_limit(negative);
  std::uint64_t value = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    unsigned digit = text[i] - '0';
    value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
  }
  return value;
}

// The signed value of a magnitude within magnitude_limit(negative).
std::int64_t with_sign(std::uint64_t magnitude, bool negative) {
  return negative ? static_cast<std::int64_t>(std::uint64_t{0} - magnitude)
                  : static_cast<std::int64_t>(magnitude);
}

// Skips leading white space and reads an optional sign; returns true for '-'.
bool read_sign(std::string_view text, std::size_t& i) {
  while (i < text.size() && is_space(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return text[i++] == '-';
  return false;
}

}  // namespace

TimeValue time_to_seconds(std::string_view text) {
  std::size_t i = 0;
  bool negative = read_sign(text, i);
  std::size_t whole_start = i;
  std::uint64_t minutes = read_digits(text, i, negative);
  bool has_whole = i > whole_start;

  // Seconds are the first two fraction digits; the decimal value is exact,
  // so "2.35" is 155 and never 154.
  std::uint64_t seconds = 0;
  bool has_fraction = false;
  if (i < text.size() && text[i] == '.') {
    std::size_t j = i + 1;
    for (int place = 10; j < text.size() && is_digit(text[j]); ++j, place /= 10) {
      seconds += (text[j] - '0') * place;
      has_fraction = true;
    }
  }
  if (!has_whole && !has_fraction) return 0;

  const std::uint64_t limit = magnitude_limit(negative);
  std::uint64_t magnitude;
  if (__builtin_mul_overflow(minutes, std::uint64_t{60}, &magnitude) ||
      __builtin_add_overflow(magnitude, seconds, &magnitude) || magnitude > limit) {
    magnitude = limit;
  }
  return with_sign(magnitude, negative);
}

std::int64_t leading_whole_number(std::string_view text) {
  std::size_t i = 0;
  bool negative = read_sign(text, i);
  return with_sign(read_digits(text, i, negative), negative);
}

std::string_view cut_limit_line(std::string_view line) {
  return line.substr(0, line.find_first_of(" \t\n"));
}

std::string time_display_text(std::string_view line) {
  std::string shown(cut_limit_line(line));
  replace_last(shown, '.', ':');
  return shown;
}

void append_total_time(std::string& out, TimeValue total) {
  char text[kTotalTimeMax];
  out.append(text, put_total_time(text, total));
}

std::string format_total_time(TimeValue total) {
  std::string out;
  append_total_time(out, total);
  return out;
}

void replace_last(std::string& text, char from, char to) {
  std::size_t at = text.rfind(from);
  if (at != std::string::npos) text[at] = to;
}

}  // namespace reelcalc
