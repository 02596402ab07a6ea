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

// The fewest samples the side can play at settings.rate: the lead-in, the
// pauses, each CUE track's span to its end (a sample short, for the
// rounding of its ends) and each other song's listed time less a second
// (a listed time is its audio's rounded up).
std::int64_t least_side_samples(const std::vector<SideSong>& songs, std::int64_t gap_seconds,
                                const RenderSettings& settings);

// Why the side cannot be rendered whatever its songs hold, or "": at the
// least it plays past its window of max_seconds, or it takes more than a
// WAV file holds (4 GiB).
std::string side_fit_refusal(const std::vector<SideSong>& songs, std::int64_t gap_seconds,
                             std::int64_t max_seconds, const RenderSettings& settings,
                             SideFormat format);

}  // namespace reelcalc
