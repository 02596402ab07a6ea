#include "text/side_plan.h"

#include "text/time_values.h"

namespace reelcalc {

std::string sample_time_text(std::int64_t samples, int rate) {
  const std::int64_t ms = (samples * 1000 + rate - 1) / rate;
  std::string text = format_total_time(ms / 1000);
  text += '.';
  const std::int64_t part = ms % 1000;
  text += static_cast<char>('0' + part / 100);
  text += static_cast<char>('0' + part / 10 % 10);
  text += static_cast<char>('0' + part % 10);
  return text;
}

}  // namespace reelcalc
