/*
 * Splits a CUE time at its first two colons and folds the fields into one frame count, or takes a
 * count apart again.
 */
#include "text/cue_time.h"

#include "text/ascii_text.h"
#include "text/decimal.h"

namespace reelcalc {

bool read_cue_time(std::string_view text, std::int64_t* frames) {
  const std::size_t first = text.find(':');
  if (first == std::string_view::npos) return false;
  const std::size_t second = text.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  std::int64_t minutes, seconds, rest;
  // read_digits refuses empty fields, and a third colon too, since it falls into the last field.
  // Seven digits of minutes give under 10^11 frames, so the sum fits; 03:12:40 is (3 * 60 + 12) *
  // 75 + 40 = 14440.
  if (!read_digits(text.substr(0, first), 7, &minutes) ||
      !read_digits(text.substr(first + 1, second - first - 1), 2, &seconds) ||
      !read_digits(text.substr(second + 1), 2, &rest) || seconds >= 60 ||
      rest >= kCueFramesPerSecond) {
    return false;
  }
  *frames = (minutes * 60 + seconds) * kCueFramesPerSecond + rest;
  return true;
}

std::string cue_time_text(std::int64_t frames) {
  const std::int64_t minutes = frames / (60 * kCueFramesPerSecond);
  // 14440 / 75 is 192 whole seconds, and 192 % 60 leaves 12 beside the 3 minutes.
  const std::int64_t seconds = frames / kCueFramesPerSecond % 60;
  const std::int64_t rest = frames % kCueFramesPerSecond;
  std::string text;
  if (minutes < 10) text += '0';
  append_decimal(text, minutes);
  text += ':';
  text += static_cast<char>('0' + seconds / 10);
  text += static_cast<char>('0' + seconds % 10);
  text += ':';
  text += static_cast<char>('0' + rest / 10);
  text += static_cast<char>('0' + rest % 10);
  return text;
}

}  // namespace reelcalc
