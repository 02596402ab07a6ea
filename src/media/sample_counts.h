// Sample counts between rates and CUE frames, as a song's span and its
// samples at the side's rate are counted: one rule for reelcalc-render's
// decoder and the page's Record view.
#pragma once

#include <cstdint>

#include "media/length_rules.h"

namespace reelcalc {

// A source sample count at in_rate as the count at out_rate, to the nearest.
std::int64_t samples_at_rate(std::int64_t samples, std::int64_t in_rate, std::int64_t out_rate);

// The farthest a song's span may reach into its file, in CUE frames: the
// most samples any file holds, at the highest rate.
constexpr std::int64_t kMostSpanFrames = kMostSamples / kMostSampleRate * 75;

// A CUE place in frames as a sample count at rate, to the nearest sample;
// past kMostSpanFrames, a count past any file's.
std::int64_t samples_of_frames(std::int64_t frames, std::int64_t rate);

}  // namespace reelcalc
