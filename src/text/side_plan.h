// The length of a recorded side as reelcalc-render and the page write it,
// free of the audio libraries so that the page's module compiles it too.
#pragma once

#include <cstdint>
#include <string>

namespace reelcalc {

// "1:02.345": samples at rate as minutes, seconds and milliseconds, rounded
// up, so that a length never reads shorter than it plays.
std::string sample_time_text(std::int64_t samples, int rate);

// The same rounded down, so that a song cut short never reads as long as
// it should; "0:00.000" for no samples or no rate.
std::string sample_time_floor_text(std::int64_t samples, std::int64_t rate);

}  // namespace reelcalc
