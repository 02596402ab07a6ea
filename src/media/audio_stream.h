// Where a file's coded audio lies and how it is coded, read from its
// bytes alone, so that a decoder that is handed packets (the browser's
// WebCodecs) decodes it part by part, never the whole song at once: the
// packets of a WAV file's PCM samples, whole frames each, and the frames
// of a FLAC file. Like audio_lengths.h, the reader names the next part of
// the file it needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "media/audio_lengths.h"

namespace reelcalc {

struct AudioStream {
  // kFound: the stream is read here; kNeedBytes: the part to read next;
  // kNotReadHere: a file whose packets are not walked here (another
  // format, more than two channels, a data chunk cut short), which a
  // decoder of whole files decodes.
  enum class Status { kFound, kNeedBytes, kNotReadHere };
  // How the samples are coded: little-endian integers of 8 (unsigned),
  // 16, 24 or 32 bits, 32-bit floats, or FLAC frames (flac_frames); or,
  // with kNotReadHere, Vorbis in Ogg, whose last page's granule position
  // ends the song within its last packet.
  enum class Coding { kNone, kPcmU8, kPcmS16, kPcmS24, kPcmS32, kPcmF32, kVorbis, kFlac };
  Status status = Status::kNotReadHere;
  Coding coding = Coding::kNone;
  int channels = 0;
  std::int64_t rate = 0;
  std::int64_t frames = 0;       // frames the stream holds
  std::int64_t data_offset = 0;  // where its first frame starts
  std::int64_t frame_bytes = 0;  // bytes of one frame, every channel; 0 for FLAC
  int bits = 0;                  // a sample's bits in the file
  // What a FLAC decoder is configured with: "fLaC" and the STREAMINFO
  // block, marked as the last.
  std::string description;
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

// The whole FLAC frames in `bytes`, which start at the file's `offset` at
// the start of a frame: each ends where the next frame's header starts
// (its sync code and CRC-8 right, and the CRC-16 of what comes before
// right), the last at the end of the bytes where they end the file
// (`at_end`). A frame that does not end within the bytes is left for the
// next walk; none where they do not start with a frame.
std::vector<AudioPacket> flac_frames(std::string_view bytes, std::int64_t offset, bool at_end);

}  // namespace reelcalc
