#include "media/song_check.h"

#include "text/decimal.h"
#include "text/time_values.h"

namespace reelcalc {

std::string sample_time_floor_text(std::int64_t samples, std::int64_t rate) {
  const std::int64_t ms =
      rate > 0 && samples > 0 ? samples / rate * 1000 + samples % rate * 1000 / rate : 0;
  std::string text = format_total_time(ms / 1000);
  text += '.';
  const std::int64_t part = ms % 1000;
  text += static_cast<char>('0' + part / 100);
  text += static_cast<char>('0' + part / 10 % 10);
  text += static_cast<char>('0' + part % 10);
  return text;
}

std::string song_damage(const SongCounts& counts) {
  if (counts.decoded <= 0) return "it plays no samples";
  const std::string decoded = sample_time_floor_text(counts.decoded, counts.rate);
  if (counts.stated > counts.decoded)
    return "it decodes to " + decoded + " where its header states " +
           sample_time_floor_text(counts.stated, counts.rate) +
           ": the file is damaged or cut short";
  if (counts.listed_seconds > 0 && counts.decoded < (counts.listed_seconds - 1) * counts.rate) {
    std::string text = "it decodes to " + decoded + ", listed as ";
    append_total_time(text, counts.listed_seconds);
    return text + ": the file is damaged or cut short";
  }
  if (counts.errors > 0) {
    std::string text = "its audio is damaged: the decoder could not decode ";
    append_decimal(text, counts.errors);
    return text + (counts.errors == 1 ? " packet" : " packets");
  }
  return "";
}

}  // namespace reelcalc
