// The fit check before the work: what a side plays at the least, from its
// playlist alone, so that a side that cannot fit its window or its file is
// refused at once rather than after minutes of decoding. The exact check
// on the decoded samples (render_side) stays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/side_render.h"
#include "audio/side_sink.h"

namespace reelcalc {

// The fewest samples the songs can play with their pauses at rate: each
// CUE track's span to its end (a sample short, for the rounding of its
// ends), each other song's listed time less a second (a listed time is its
// audio's rounded up), and gap_seconds between two songs.
std::int64_t least_songs_samples(const std::vector<SideSong>& songs, std::int64_t gap_seconds,
                                 std::int64_t rate);

// Why the side cannot be rendered whatever its songs hold, or "": with
// fixed_samples of its own (the lead-in) it plays past its window of
// max_seconds at the least, or it takes more than a WAV file holds
// (4 GiB) at rate and bits.
std::string side_fit_refusal(const std::vector<SideSong>& songs, std::int64_t gap_seconds,
                             std::int64_t fixed_samples, std::int64_t max_seconds,
                             std::int64_t rate, int bits, SideFormat format);

}  // namespace reelcalc
