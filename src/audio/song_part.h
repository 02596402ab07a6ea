// A song's part of a side, free of the audio libraries so that the page's
// module compiles it as reelcalc-render links it: which of a decoded
// file's samples the song plays, and how the file's channels make the
// side's two.
#pragma once

#include <cstdint>
#include <vector>

namespace reelcalc {

// The samples of a decoded file a song plays, at the file's rate.
struct PlayedPart {
  std::int64_t skip = 0;   // samples left out at the start
  std::int64_t count = 0;  // samples played from there
};

// Of `decoded` samples at rate, those a song plays: a whole file, or a
// CUE track's span from start_frames to end_frames (-1 for the file's
// end), in CUE frames. `limit`, where not negative, is the count the file
// itself says it plays (an Ogg Vorbis file's last granule position), which
// ends the song within its last packet.
PlayedPart played_part(std::int64_t decoded, std::int64_t rate, std::int64_t start_frames,
                       std::int64_t end_frames, std::int64_t limit = -1);

// Where a channel of a file is meant to sound.
enum class ChannelPlace {
  kFrontLeft,
  kFrontRight,
  kFrontCenter,
  kLowFrequency,
  kBackLeft,
  kBackRight,
  kSideLeft,
  kSideRight,
  kBackCenter,
  kOther,
};

// What each channel gives the side's left and right.
struct StereoWeights {
  std::vector<float> left;
  std::vector<float> right;
};

// The mix of channels at `places` to stereo: mono doubled, two channels as
// they are, more mixed down, the centre and the surrounds at -3 dB, the
// low frequencies left out, channels of no known place alternating between
// the sides, the sum scaled back to full scale.
StereoWeights mix_weights(const std::vector<ChannelPlace>& places);

}  // namespace reelcalc
