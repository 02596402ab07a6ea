#include "media/audio_stream.h"

#include <algorithm>

#include "media/length_parts.h"

namespace reelcalc {

namespace {

using length_parts::Bytes;
using length_parts::le16;
using length_parts::le32;
using length_parts::named;

AudioStream::Coding pcm_coding(std::uint32_t tag, std::int64_t bits) {
  using Coding = AudioStream::Coding;
  if (tag == 3) return bits == 32 ? Coding::kPcmF32 : Coding::kNone;
  if (tag != 1) return Coding::kNone;
  switch (bits) {
    case 8:
      return Coding::kPcmU8;
    case 16:
      return Coding::kPcmS16;
    case 24:
      return Coding::kPcmS24;
    case 32:
      return Coding::kPcmS32;
    default:
      return Coding::kNone;
  }
}

// The fmt chunk and the first data chunk, whole within the file.
AudioStream wav_stream(const Bytes& bytes) {
  AudioStream stream;
  if (!bytes.fits(0, 12) || !named(bytes.at(0, 12), "RIFF") || !named(bytes.at(8, 4), "WAVE"))
    return stream;
  const unsigned char* format = nullptr;
  std::int64_t format_size = 0;
  for (std::int64_t at = 12; bytes.fits(at, 8);) {
    const unsigned char* header = bytes.at(at, 8);
    const std::int64_t size = le32(header + 4);
    if (named(header, "data")) {
      if (!format || !bytes.fits(at + 8, size)) return stream;
      std::uint32_t tag = le16(format);
      if (tag == 0xFFFE && format_size >= 26) tag = le16(format + 24);
      const int channels = static_cast<int>(le16(format + 2));
      const std::int64_t bits = le16(format + 14);
      const AudioStream::Coding coding = pcm_coding(tag, bits);
      // Files of more channels are left to a decoder that knows their
      // places, as are those whose frames are not the samples side by side.
      if (coding == AudioStream::Coding::kNone || channels < 1 || channels > 2 ||
          le16(format + 12) != static_cast<std::uint32_t>(channels * bits / 8))
        return stream;
      stream.status = AudioStream::Status::kFound;
      stream.coding = coding;
      stream.channels = channels;
      stream.rate = le32(format + 4);
      stream.frame_bytes = channels * bits / 8;
      stream.data_offset = at + 8;
      stream.frames = size / stream.frame_bytes;
      if (stream.rate <= 0 || stream.frames > kMostSamples) return AudioStream{};
      return stream;
    }
    if (named(header, "fmt ") && !format && size >= 16) {
      format_size = std::min<std::int64_t>(size, 40);
      format = bytes.at(at + 8, format_size);
    }
    at += 8 + size + (size & 1);
  }
  return stream;
}

// An Ogg file's first packet, on its first page: Vorbis's identification
// header, or another codec's.
AudioStream ogg_stream(const Bytes& bytes) {
  AudioStream stream;
  if (!bytes.fits(0, 27) || !named(bytes.at(0, 4), "OggS")) return stream;
  const std::int64_t segments = bytes.at(26, 1)[0];
  if (bytes.fits(27 + segments, 7) && named(bytes.at(27 + segments, 7), "\x01vorbis"))
    stream.coding = AudioStream::Coding::kVorbis;
  return stream;
}

}  // namespace

AudioStream read_audio_stream(AudioKind kind, const FileParts& file) {
  if (kind != AudioKind::kWav && kind != AudioKind::kOgg) return AudioStream{};
  Bytes bytes(file);
  try {
    return kind == AudioKind::kWav ? wav_stream(bytes) : ogg_stream(bytes);
  } catch (const length_parts::NeedBytes& need) {
    AudioStream stream;
    stream.status = AudioStream::Status::kNeedBytes;
    stream.offset = need.offset;
    stream.size = std::min(need.size, file.size - need.offset);
    return stream;
  } catch (const length_parts::FileEnds&) {
    return AudioStream{};
  }
}

AudioPacket stream_packet(const AudioStream& stream, std::int64_t first, std::int64_t most) {
  AudioPacket packet;
  if (stream.status != AudioStream::Status::kFound || first < 0 || first >= stream.frames)
    return packet;
  packet.frames = std::min(std::max<std::int64_t>(1, most), stream.frames - first);
  packet.offset = stream.data_offset + first * stream.frame_bytes;
  packet.size = packet.frames * stream.frame_bytes;
  return packet;
}

}  // namespace reelcalc
