/*
 * Writes sample counts as time texts in integer arithmetic, rounding to whole milliseconds first.
 */
#include "text/side_plan.h"

#include "text/time_values.h"

namespace reelcalc {

namespace {

// "1:02.345" of a count of milliseconds.
std::string milliseconds_text(std::int64_t ms) {
  std::string text = format_total_time(ms / 1000);
  text += '.';
  const std::int64_t part = ms % 1000;
  text += static_cast<char>('0' + part / 100);
  text += static_cast<char>('0' + part / 10 % 10);
  text += static_cast<char>('0' + part % 10);
  return text;
}

}  // namespace

std::string sample_time_text(std::int64_t samples, int rate) {
  // One sample at 44100 gives (1000 + 44099) / 44100 = 1 ms, not 0.
  return milliseconds_text((samples * 1000 + rate - 1) / rate);
}

std::string sample_time_floor_text(std::int64_t samples, std::int64_t rate) {
  // Whole seconds are split off first, so samples * 1000 is never formed.
  return milliseconds_text(
      rate > 0 && samples > 0 ? samples / rate * 1000 + samples % rate * 1000 / rate : 0);
}

}  // namespace reelcalc
