// The refusal of a side past its window, the words the page's Record view
// and reelcalc-render share: an hour and more, by a lead-in, by songs
// longer than listed, by the pauses alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/side_fit.h"

namespace reelcalc {
namespace {

// Each side is built from numbers alone, with no audio: the total is summed here from the parts,
// the songs' samples and the pauses, and the whole refusal is compared. A case's numbers must
// therefore add up to the times in its text.
TEST(PastWindowRefusal, SaysByHowMuchAndWhy) {
  const std::int64_t rate = 8000;
  struct Case {
    const char* what;
    std::vector<std::pair<std::int64_t, std::int64_t>> songs;  // listed seconds, samples
    std::int64_t gap, max_seconds, lead_in_ms;
    std::string refusal;
  };
  // At 8000 Hz a millisecond is 8 samples. In the two-hour case song 1 runs one sample over and is
  // shown as 60:00.001, so a part of a millisecond rounds up; song 2 plays as listed and is not
  // named.
  const std::vector<Case> cases = {
      {"one sample past, by its lead-in",
       {{15, 15 * rate}},
       0,
       15,
       1,
       "the side plays 0:15.001, past its 0:15 by 0:00.001: the lead-in takes it past the window"},
      {"an hour and more, by its lead-in",
       {{3595, 3595 * rate}},
       0,
       3600,
       10000,
       "the side plays 60:05.000, past its 60:00 by 0:05.000: the lead-in takes it past the "
       "window"},
      {"two hours, its songs longer than listed",
       {{3600, 3600 * rate + 1}, {3599, 3599 * rate}, {1, 2 * rate}},
       0,
       7200,
       0,
       "the side plays 120:01.001, past its 120:00 by 0:01.001: longer than listed: song 1, A "
       "plays 60:00.001, listed as 60:00; song 3, C plays 0:02.000, listed as 0:01"},
      {"its pauses alone",
       {{5, 5 * rate}, {5, 5 * rate}},
       3,
       12,
       0,
       "the side plays 0:13.000, past its 0:12 by 0:01.000"},
  };
  for (const Case& c : cases) {
    std::vector<SideSong> songs;
    std::vector<std::int64_t> samples;
    SideParts parts;
    parts.lead_in_ms = c.lead_in_ms;
    std::int64_t total = side_parts_samples(parts, rate);
    for (std::size_t i = 0; i < c.songs.size(); ++i) {
      SideSong song;
      song.title = std::string(1, static_cast<char>('A' + i));
      song.listed_seconds = c.songs[i].first;
      songs.push_back(song);
      samples.push_back(c.songs[i].second);
      // A pause stands before every song but the first: in the last case 5 + 3 + 5 = 13 seconds,
      // one past the window of 12.
      total += c.songs[i].second + (i > 0 ? c.gap * rate : 0);
    }
    EXPECT_EQ(past_window_refusal(songs, samples, parts, total, c.max_seconds, rate), c.refusal)
        << c.what;
  }
}

}  // namespace
}  // namespace reelcalc
