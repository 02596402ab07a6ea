// The length of an MP4 (M4A) audio track from its sample tables, read from
// the file's boxes through a reader of byte ranges, so that the rules are
// tested on plain bytes. Nothing here touches the disk or a library.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace reelcalc {

// Reads `size` bytes at `offset` of the file into *bytes; false when the
// file holds fewer.
using ByteRangeReader =
    std::function<bool(std::uint64_t offset, std::size_t size, std::string* bytes)>;

struct Mp4Length {
  std::int64_t samples = 0;  // the sum of the track's sample durations (stts)
  std::int64_t rate = 0;     // the track's time scale (mdhd): samples a second
};

// The first sound track (handler "soun") of the MP4 file of `file_size`
// bytes: the time its samples last by their time-to-sample table, in the
// units of its media header's time scale, which for audio is its sample
// rate. An edit list or gapless data that trims the start or the end is
// not applied: a player that ignores them plays it all. False when the
// file holds no such track or its boxes do not add up.
bool read_mp4_length(const ByteRangeReader& read, std::uint64_t file_size, Mp4Length* length);

}  // namespace reelcalc
