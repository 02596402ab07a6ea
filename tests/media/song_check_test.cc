// Whether a decoded song is whole, by its counts alone: the rule
// reelcalc-render applies before a song reaches the tape, and the page can.
#include "media/song_check.h"
#include "text/side_plan.h"

#include <gtest/gtest.h>

#include <string>

namespace reelcalc {
namespace {

TEST(SongDamage, ShortDamagedOrEmptySongsAreRefusedWithTheReason) {
  // A song of 20 s at 8 kHz, listed as 0:20.
  const struct {
    const char* what;
    // `decoded` and `stated` are in samples, `listed` in whole seconds and `errors` in packets. A
    // `stated` of -1 means the headers give no count, and a `listed` of 0 sets no time to fall
    // short of.
    std::int64_t decoded, stated, listed, errors;
    std::string reason;  // "" for a whole song
  } cases[] = {
      {"whole", 160000, 160000, 20, 0, ""},
      {"headers that state nothing", 160000, -1, 20, 0, ""},
      {"listed for nothing", 160000, 160000, 0, 0, ""},
      {"a listed time rounded up from 19.001 s", 152008, 152008, 20, 0, ""},
      {"a second short of its listed time", 152000, 152000, 20, 0, ""},
      {"decoded past what its headers state", 160100, 160000, 20, 0, ""},
      {"cut to half, by its header", 76800, 160000, 20, 0,
       "it decodes to 0:09.600 where its header states 0:20.000: the file is damaged or cut "
       "short"},
      {"one sample short of its header", 159999, 160000, 20, 0,
       "it decodes to 0:19.999 where its header states 0:20.000: the file is damaged or cut "
       "short"},
      {"cut where its header cannot tell", 76800, -1, 20, 0,
       "it decodes to 0:09.600, listed as 0:20: the file is damaged or cut short"},
      {"more than a second short of its listed time", 151999, 151999, 20, 0,
       "it decodes to 0:18.999, listed as 0:20: the file is damaged or cut short"},
      {"damaged packets", 160000, 160000, 20, 3,
       "its audio is damaged: the decoder could not decode 3 packets"},
      {"a damaged packet", 160000, 160000, 20, 1,
       "its audio is damaged: the decoder could not decode 1 packet"},
      {"no samples", 0, 0, 0, 0, "it plays no samples"},
      {"no samples, though stated", 0, 160000, 20, 2, "it plays no samples"},
  };
  // The stated count allows no shortfall, not even one sample, while the listed time allows a full
  // second because it may be rounded up: at 8000 Hz, 152000 samples last 19 s and pass for 0:20,
  // but 151999 do not.
  for (const auto& c : cases) {
    SongCounts counts;
    counts.rate = 8000;
    counts.decoded = c.decoded;
    counts.stated = c.stated;
    counts.listed_seconds = c.listed;
    counts.errors = c.errors;
    // The whole sentence is compared, so a change of wording in song_damage() has to be made in
    // the table too. The last case also fixes the order: no samples is reported ahead of the 2
    // packet errors.
    EXPECT_EQ(song_damage(counts), c.reason) << c.what;
  }
}

TEST(SampleTimeFloorText, NeverReadsLongerThanItPlays) {
  // Milliseconds are cut, not rounded: 7 samples at 8000 Hz last 0.875 ms and read as 0, and 11111
  // last 1388.875 ms and read as 1.388. Minutes run on past 59 with no hours field, and a rate of
  // 0 gives zero time.
  EXPECT_EQ(sample_time_floor_text(0, 8000), "0:00.000");
  EXPECT_EQ(sample_time_floor_text(7, 8000), "0:00.000");
  EXPECT_EQ(sample_time_floor_text(8, 8000), "0:00.001");
  EXPECT_EQ(sample_time_floor_text(11111, 8000), "0:01.388");
  EXPECT_EQ(sample_time_floor_text(44100 * 3600, 44100), "60:00.000");
  EXPECT_EQ(sample_time_floor_text(100, 0), "0:00.000");
}

}  // namespace
}  // namespace reelcalc
