// The one door to libmpg123: the exact length of an MPEG audio file (MP3,
// MP2), counted frame by frame where its header does not tell it.
#pragma once

#include <cstdint>
#include <string>

namespace reelcalc {

struct MpegLength {
  std::int64_t samples = 0;  // the samples it plays, the encoder's delay and padding left out
  std::int64_t rate = 0;     // samples a second
  // The samples of all its frames, the delay and padding included: what a
  // player that ignores the LAME tag plays (0 where the decoder cannot tell).
  std::int64_t untrimmed = 0;
};

// Reads the length of the MPEG file at path. header_frames is the frame
// count TagLib found in its Xing or Info header (0 for none): the file's
// frames are counted unless the decoder finds the same one. Where a LAME
// tag records the encoder's delay and padding, they are left out. False
// with the reason in *error when the file holds no MPEG audio the decoder
// can read. For files TagLib found MPEG frames in: the decoder, which must
// find its way past damaged frames, takes for frames any bytes that look
// like them, even in PCM.
bool read_mpeg_length(const std::string& path, std::int64_t header_frames, MpegLength* length,
                      std::string* error);

}  // namespace reelcalc
