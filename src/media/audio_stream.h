// Where a file's coded audio lies and how it is coded, read from its
// bytes alone, so that a decoder that is handed packets (the browser's
// WebCodecs) decodes it part by part, never the whole song at once: the
// packets of a WAV file's PCM samples, whole frames each. Like
// audio_lengths.h, the reader names the next part of the file it needs.
#pragma once

#include <cstdint>

#include "media/audio_lengths.h"

namespace reelcalc {

struct AudioStream {
  // kFound: the stream is read here; kNeedBytes: the part to read next;
  // kNotReadHere: a file whose packets are not walked here (another
  // format, more than two channels, a data chunk cut short), which a
  // decoder of whole files decodes.
  enum class Status { kFound, kNeedBytes, kNotReadHere };
  // How the samples are coded: little-endian integers of 8 (unsigned),
  // 16, 24 or 32 bits, or 32-bit floats; or, with kNotReadHere, Vorbis in
  // Ogg, whose last page's granule position ends the song within its last
  // packet.
  enum class Coding { kNone, kPcmU8, kPcmS16, kPcmS24, kPcmS32, kPcmF32, kVorbis };
  Status status = Status::kNotReadHere;
  Coding coding = Coding::kNone;
  int channels = 0;
  std::int64_t rate = 0;
  std::int64_t frames = 0;       // frames the stream holds
  std::int64_t data_offset = 0;  // where its first frame starts
  std::int64_t frame_bytes = 0;  // bytes of one frame, every channel
  // kNeedBytes: the part to read next.
  std::int64_t offset = 0;
  std::int64_t size = 0;
};

AudioStream read_audio_stream(AudioKind kind, const FileParts& file);

// A packet of a stream: `size` bytes at `offset` holding `frames` frames.
struct AudioPacket {
  std::int64_t offset = 0;
  std::int64_t size = 0;
  std::int64_t frames = 0;
};

// The packet of a found stream that starts at frame `first`, of at most
// `most` frames (at least one); none (zero frames) from the stream's end on.
AudioPacket stream_packet(const AudioStream& stream, std::int64_t first, std::int64_t most);

}  // namespace reelcalc
