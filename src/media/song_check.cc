/*
 * Compares a song's decoded sample count with its header, then its listing, then looks at decoder
 * errors; the first test that fails supplies the text, so a short song is reported as short even
 * when packets failed too.
 */
#include "media/song_check.h"

#include "text/decimal.h"
#include "text/side_plan.h"
#include "text/time_values.h"

namespace reelcalc {

std::string song_damage(const SongCounts& counts) {
  if (counts.decoded <= 0) return "it plays no samples";
  const std::string decoded = sample_time_floor_text(counts.decoded, counts.rate);
  if (counts.stated > counts.decoded)
    return "it decodes to " + decoded + " where its header states " +
           sample_time_floor_text(counts.stated, counts.rate) +
           ": the file is damaged or cut short";
  // Listed seconds were rounded up, so one is taken off: 180 listed at 44100 needs at least 179 *
  // 44100 = 7893900 samples.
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
