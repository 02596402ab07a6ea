#include "text/side_plan.h"

#include "text/decimal.h"
#include "text/time_values.h"

namespace reelcalc {

std::int64_t lead_in_samples(std::int64_t lead_in_ms, std::int64_t rate) {
  return lead_in_ms * rate / 1000;
}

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

std::int64_t side_samples(const std::vector<FitSong>& songs, std::int64_t gap_seconds,
                          std::int64_t lead_in, std::int64_t rate) {
  std::int64_t total = lead_in;
  for (std::size_t i = 0; i < songs.size(); ++i) {
    if (i > 0) total += gap_seconds * rate;
    total += songs[i].samples;
  }
  return total;
}

std::string side_fit_problem(const std::vector<FitSong>& songs, std::int64_t total,
                             std::int64_t max_seconds, std::int64_t lead_in, int rate) {
  if (total <= max_seconds * rate) return std::string();
  std::string text = "the side plays " + sample_time_text(total, rate) + ", past its " +
                     format_total_time(max_seconds);
  std::string longer;
  for (std::size_t i = 0; i < songs.size(); ++i) {
    if (songs[i].samples > songs[i].listed_seconds * rate) {
      longer += longer.empty() ? "" : "; ";
      longer += "song ";
      append_decimal(longer, static_cast<std::int64_t>(i + 1));
      longer += ", " + songs[i].title + " plays " + sample_time_text(songs[i].samples, rate) +
                ", listed as " + format_total_time(songs[i].listed_seconds);
    }
  }
  if (!longer.empty()) {
    text += ": longer than listed: " + longer;
  } else if (lead_in > 0) {
    text += ": the lead-in takes it past the window";
  }
  return text;
}

}  // namespace reelcalc
