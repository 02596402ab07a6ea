// A side's plan of samples, as reelcalc-render makes it and the page
// records it: the lead-in, each song's place, the fit check against the
// side's window and the texts of its refusal (the counts between rates and
// CUE frames are media/sample_counts.h). Pure
// arithmetic and text, with no decoder, so that the page's module
// compiles the same rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reelcalc {

// The lead-in's samples at rate: milliseconds, rounded down to a sample.
std::int64_t lead_in_samples(std::int64_t lead_in_ms, std::int64_t rate);

// "1:02.345": samples at rate as minutes, seconds and milliseconds, rounded
// up, so that a length never reads shorter than it plays.
std::string sample_time_text(std::int64_t samples, int rate);

// A song of a side as the fit check sees it.
struct FitSong {
  std::string title;
  std::int64_t listed_seconds = 0;  // its time in the plan
  std::int64_t samples = 0;         // what it plays, at the side's rate
};

// The side's samples: the lead-in, each song, and gap_seconds of silence
// between two songs.
std::int64_t side_samples(const std::vector<FitSong>& songs, std::int64_t gap_seconds,
                          std::int64_t lead_in, std::int64_t rate);

// The fit check: empty when `total` samples at rate fit the window of
// max_seconds, else why not ("the side plays 45:04.120, past its 45:00: the
// lead-in takes it past the window"), naming the songs that play longer
// than their listed time.
std::string side_fit_problem(const std::vector<FitSong>& songs, std::int64_t total,
                             std::int64_t max_seconds, std::int64_t lead_in, int rate);

}  // namespace reelcalc
