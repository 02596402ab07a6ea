/*
 * Works out which run of a decoded file's samples is played, and how much each channel adds to
 * left and right. The two functions are independent arithmetic on their arguments, with no shared
 * state.
 */
#include "audio/song_part.h"

#include <algorithm>
#include <cmath>

#include "media/sample_counts.h"

namespace reelcalc {

PlayedPart played_part(std::int64_t decoded, std::int64_t rate, std::int64_t start_frames,
                       std::int64_t end_frames, std::int64_t limit) {
  PlayedPart part;
  part.count = limit >= 0 ? limit : decoded;
  if (start_frames > 0 || end_frames >= 0) {
    // Start and end are each converted to samples before subtracting, so tracks that meet at a
    // frame meet at one sample. A start past the end leaves a count of zero.
    const std::int64_t start = samples_of_frames(std::max<std::int64_t>(0, start_frames), rate);
    part.skip = start;
    part.count = std::max<std::int64_t>(0, part.count - start);
    if (end_frames >= 0) {
      part.count = std::min(part.count,
                            std::max<std::int64_t>(0, samples_of_frames(end_frames, rate) - start));
    }
  }
  return part;
}

StereoWeights mix_weights(const std::vector<ChannelPlace>& places) {
  const std::size_t n = places.size();
  StereoWeights w;
  w.left.assign(n, 0.0f);
  w.right.assign(n, 0.0f);
  if (n == 1) {
    w.left[0] = w.right[0] = 1.0f;
    return w;
  }
  if (n == 2) {
    w.left[0] = w.right[1] = 1.0f;
    return w;
  }
  const float half = static_cast<float>(M_SQRT1_2);
  float left_sum = 0.0f, right_sum = 0.0f;
  for (std::size_t c = 0; c < n; ++c) {
    float l = 0.0f, r = 0.0f;
    switch (places[c]) {
      case ChannelPlace::kFrontLeft:
        l = 1.0f;
        break;
      case ChannelPlace::kFrontRight:
        r = 1.0f;
        break;
      case ChannelPlace::kFrontCenter:
        l = r = half;
        break;
      case ChannelPlace::kLowFrequency:
        break;
      case ChannelPlace::kBackLeft:
      case ChannelPlace::kSideLeft:
        l = half;
        break;
      case ChannelPlace::kBackRight:
      case ChannelPlace::kSideRight:
        r = half;
        break;
      case ChannelPlace::kBackCenter:
        l = r = half * half;
        break;
      // The side follows the channel's index in the file, not a count of unplaced channels: index
      // 2 goes left, 3 right.
      case ChannelPlace::kOther:
        (c % 2 == 0 ? l : r) = 1.0f;
        break;
    }
    w.left[c] = l;
    w.right[c] = r;
    left_sum += l;
    right_sum += r;
  }
  // The larger sum scales both sides, keeping their balance; the floor of 1 prevents any boost.
  // Front pair, centre and two side channels sum to about 2.414 each way, giving 0.414.
  const float scale = 1.0f / std::max({left_sum, right_sum, 1.0f});
  for (std::size_t c = 0; c < n; ++c) {
    w.left[c] *= scale;
    w.right[c] *= scale;
  }
  return w;
}

}  // namespace reelcalc
