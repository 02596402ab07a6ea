// The header of the WAV files reelcalc-render and the page write: PCM,
// stereo, of a given rate and sample size.
#pragma once

#include <cstdint>
#include <string>

namespace reelcalc {

// The 44 bytes before `data_bytes` of stereo samples of `bytes_per_sample`
// bytes each at rate.
std::string wav_header(std::uint64_t data_bytes, int rate, int bytes_per_sample);

}  // namespace reelcalc
