// Time values: playing times and window limits, read from the song list as
// minutes and seconds and printed back as minutes and seconds.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/time_value.h"

namespace reelcalc {

// Converts a time text whose last colon has already been replaced by a full
// stop ("3.45") to seconds. The number starts after leading white space, may
// carry a sign, and stops at the first character that does not belong to it.
// The first two digits after the full stop are the seconds, a single digit
// counts as tens of seconds, further digits are dropped: "4.5" is 290. A text
// with no number is 0. Out-of-range values saturate.
TimeValue time_to_seconds(std::string_view text);

// The leading whole number of a line (white space, optional sign, digits), as
// in the stop-count line; 0 when there is none. Out-of-range values saturate.
std::int64_t leading_whole_number(std::string_view text);

// The part of a limit line up to its first space, tab or line feed.
std::string_view cut_limit_line(std::string_view line);

// The display form of a limit line whose last colon was replaced by a full
// stop: the line cut by cut_limit_line, with its last full stop turned back
// into a colon. "45.30 side one\n" shows as "45:30".
std::string time_display_text(std::string_view line);

// A total as minutes, a colon and two-digit seconds ("4:05", "60:00");
// minutes are never folded into hours. Negative totals print a minus sign
// before the form of their absolute value: -90 is "-1:30". A song list
// writes its times so ("3:07", "75:00"), and they read back to the same
// seconds.
std::string format_total_time(TimeValue total);

// The longest text format_total_time gives: a sign, 18 digits of minutes,
// a colon and two digits of seconds.
constexpr std::size_t kTotalTimeMax = 22;

// Writes format_total_time(total) at p, which has room for kTotalTimeMax
// characters, and returns the end. Inline: the report writer calls it once
// for every block.
inline char* put_total_time(char* p, TimeValue total) {
  std::uint64_t magnitude =
      total < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(total) : total;
  if (total < 0) *p++ = '-';
  p = std::to_chars(p, p + 20, magnitude / 60).ptr;
  unsigned seconds = magnitude % 60;
  *p++ = ':';
  *p++ = static_cast<char>('0' + seconds / 10);
  *p++ = static_cast<char>('0' + seconds % 10);
  return p;
}

// Appends format_total_time(total) to out, without a temporary string.
void append_total_time(std::string& out, TimeValue total);

// Replaces the last occurrence of `from` in text by `to`, if there is one.
void replace_last(std::string& text, char from, char to);

}  // namespace reelcalc
