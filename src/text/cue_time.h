// Times as CUE sheets write them: minutes, seconds and frames of 1/75
// second ("03:12:40"). The sheets reelcalc-list reads and the song sources
// it writes share one rule, so that a mark read from a sheet is written
// and read back as the same frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace reelcalc {

// CUE sheets count time in frames of 1/75 second.
constexpr std::int64_t kCueFramesPerSecond = 75;

// Reads "MM:SS:FF" as frames: minutes of 1 to 7 digits, seconds below 60
// and frames below 75, each of 1 or 2 digits (sheets written by hand have
// "1:30:0"). False for anything else, blanks included.
bool read_cue_time(std::string_view text, std::int64_t* frames);

// A CUE time, "MM:SS:FF", of a count of frames (>= 0): minutes of at least
// two digits, seconds and frames of two.
std::string cue_time_text(std::int64_t frames);

}  // namespace reelcalc
