/*
 * Parses WAV, Ogg and FLAC headers into an AudioStream that says where the audio lies, and cuts
 * the audio into packets. read_audio_stream picks a parser by kind and turns the exceptions raised
 * while parsing into a status; it keeps nothing between calls, so a call after kNeedBytes parses
 * from the beginning again. For PCM, stream_packet then computes packets by arithmetic. FLAC
 * frames vary in size, so flac_frames finds them by walking the bytes and checking both checksums.
 */
#include "media/audio_stream.h"

#include <algorithm>

#include "media/flac_crc.h"
#include "media/length_parts.h"

namespace reelcalc {

namespace {

using length_parts::Bytes;
using length_parts::le16;
using length_parts::le32;
using length_parts::named;

// Tag 1 is integer PCM and tag 3 floating point; any other pairing of tag and width gives kNone,
// on which wav_stream gives up.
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
    // Held in 64 bits so that adding a size near 4 GiB to the position cannot wrap.
    const std::int64_t size = le32(header + 4);
    if (named(header, "data")) {
      // A data chunk met before any fmt chunk cannot be interpreted, so the stream stays
      // kNotReadHere.
      if (!format || !bytes.fits(at + 8, size)) return stream;
      std::uint32_t tag = le16(format);
      // The extensible format keeps its real tag in the first two bytes of the subformat, at 24
      // and 25, hence the need for 26 bytes.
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
      // Division drops an incomplete last frame: 10 bytes of 4-byte frames give 2.
      stream.frames = size / stream.frame_bytes;
      // The status is already kFound here, so a fresh object is returned rather than the filled
      // one.
      if (stream.rate <= 0 || stream.frames > kMostSamples) return AudioStream{};
      return stream;
    }
    if (named(header, "fmt ") && !format && size >= 16) {
      format_size = std::min<std::int64_t>(size, 40);
      format = bytes.at(at + 8, format_size);
    }
    // Chunks are padded to an even length, and the size leaves the pad byte out: a chunk of 5
    // bytes advances by 14.
    at += 8 + size + (size & 1);
  }
  return stream;
}

// An Ogg file's first packet, on its first page: Vorbis's identification
// header, or another codec's.
AudioStream ogg_stream(const Bytes& bytes) {
  AudioStream stream;
  if (!bytes.fits(0, 27) || !named(bytes.at(0, 4), "OggS")) return stream;
  // Byte 26 counts the entries of the segment table, one byte each, so the packet starts right
  // after them: at 28 for one segment. Only the coding is set; the status stays kNotReadHere.
  const std::int64_t segments = bytes.at(26, 1)[0];
  if (bytes.fits(27 + segments, 7) && named(bytes.at(27 + segments, 7), "\x01vorbis"))
    stream.coding = AudioStream::Coding::kVorbis;
  return stream;
}

// The metadata blocks after "fLaC": STREAMINFO first, the frames after the
// last block. Files of more channels than two are left to a decoder that
// knows their places, and those that do not state their samples to one
// that counts them.
AudioStream flac_stream(const Bytes& bytes) {
  AudioStream stream;
  const std::int64_t start = length_parts::after_id3v2(bytes);
  if (!bytes.fits(start, 4 + 4 + 34) || !named(bytes.at(start, 4), "fLaC")) return stream;
  const unsigned char* info = bytes.at(start + 4, 4 + 34);
  if ((info[0] & 0x7F) != 0) return stream;
  // Starts again at STREAMINFO's own header, since that block may itself be the last.
  std::int64_t at = start + 4;
  for (bool last = false; !last;) {
    if (!bytes.fits(at, 4)) return stream;
    const unsigned char* header = bytes.at(at, 4);
    last = (header[0] & 0x80) != 0;
    // The length is 24 bits, big-endian, without the 4-byte header: 00 00 22 is 34, a step of 38.
    at += 4 + (std::int64_t{header[1]} << 16 | header[2] << 8 | header[3]);
  }
  std::int64_t samples = 0, rate = 0;
  int channels = 0, bits = 0;
  length_parts::read_streaminfo(info + 4, &samples, &rate);
  length_parts::read_streaminfo_format(info + 4, &channels, &bits);
  if (samples <= 0 || samples > kMostSamples || rate <= 0 || channels > 2 || !bytes.fits(at, 0))
    return stream;
  stream.status = AudioStream::Status::kFound;
  stream.coding = AudioStream::Coding::kFlac;
  stream.channels = channels;
  stream.bits = bits;
  stream.rate = rate;
  stream.frames = samples;
  stream.data_offset = at;
  stream.description = "fLaC";
  // Last-block flag with type 0. It replaces the file's own first byte because no other block is
  // copied; the 3 length bytes and 34 bytes of body follow.
  stream.description += static_cast<char>(0x80);
  stream.description.append(reinterpret_cast<const char*>(info + 1), 3 + 34);
  return stream;
}

// The samples of the frame whose header starts at p (n bytes there at
// most), or 0 where no valid header starts there.
std::int64_t flac_frame_samples(const unsigned char* p, std::size_t n) {
  // The mask leaves out the lowest bit, which tells fixed from variable block sizes; both are
  // accepted.
  if (n < 6 || p[0] != 0xFF || (p[1] & 0xFE) != 0xF8) return 0;
  const int size_code = p[2] >> 4, rate_code = p[2] & 0x0F;
  const int channel_code = p[3] >> 4, bits_code = (p[3] >> 1) & 0x07;
  if (size_code == 0 || rate_code == 15 || channel_code > 10 || bits_code == 3 || (p[3] & 1))
    return 0;
  // The frame's or first sample's number, coded as UTF-8 is, of up to 7 bytes.
  std::size_t at = 4;
  int more = 0;
  if (p[at] >= 0x80) {
    if (p[at] < 0xC0 || p[at] == 0xFF) return 0;
    // Each set bit after the top one announces a continuation byte: 0xE2 (1110 0010) gives 2.
    for (unsigned bit = 0x40; p[at] & bit; bit >>= 1) ++more;
  }
  for (++at; more > 0; --more, ++at) {
    if (at >= n || (p[at] & 0xC0) != 0x80) return 0;
  }
  std::int64_t samples = 0;
  if (size_code == 1) {
    samples = 192;
  } else if (size_code <= 5) {
    samples = std::int64_t{576} << (size_code - 2);
  } else if (size_code == 6) {
    if (at + 1 > n) return 0;
    samples = p[at] + 1;
    at += 1;
  } else if (size_code == 7) {
    if (at + 2 > n) return 0;
    // Stored as one less than the count: 0F FF means 4096.
    samples = (p[at] << 8 | p[at + 1]) + 1;
    at += 2;
  } else {
    samples = std::int64_t{256} << (size_code - 8);
  }
  // The sample rate's extra bytes are only stepped over, as the CRC-8 lies behind them; the bounds
  // check follows.
  if (rate_code == 12) at += 1;
  if (rate_code == 13 || rate_code == 14) at += 2;
  if (at + 1 > n || flac_crc8(p, at) != p[at]) return 0;
  return samples;
}

}  // namespace

std::vector<AudioPacket> flac_frames(std::string_view bytes, std::int64_t offset, bool at_end) {
  std::vector<AudioPacket> frames;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t start = 0;
  std::int64_t samples = flac_frame_samples(p, n);
  while (samples > 0) {
    // The CRC-16 of a frame with its own CRC-16 at its end is zero.
    std::uint16_t crc = flac_crc16_add(flac_crc16_add(0, p[start]), p[start + 1]);
    std::size_t end = 0;
    std::int64_t next_samples = 0;
    for (std::size_t q = start + 2; q < n; ++q) {
      // Here crc covers start up to but not including q, so it must be tested before p[q] is
      // added. Sync-like bytes inside a frame are passed over unless the checksum is zero and a
      // valid header follows.
      if (crc == 0 && p[q] == 0xFF && q + 1 < n && (p[q + 1] & 0xFE) == 0xF8) {
        next_samples = flac_frame_samples(p + q, n - q);
        if (next_samples > 0) {
          end = q;
          break;
        }
      }
      crc = flac_crc16_add(crc, p[q]);
    }
    // Zero can mean "not found" because a found end is at least start + 2.
    if (end == 0) {
      if (at_end && crc == 0) {
        frames.push_back({offset + static_cast<std::int64_t>(start),
                          static_cast<std::int64_t>(n - start), samples});
      }
      break;
    }
    frames.push_back({offset + static_cast<std::int64_t>(start),
                      static_cast<std::int64_t>(end - start), samples});
    start = end;
    samples = next_samples;
  }
  return frames;
}

AudioStream read_audio_stream(AudioKind kind, const FileParts& file) {
  Bytes bytes(file);
  try {
    switch (kind) {
      case AudioKind::kWav:
        return wav_stream(bytes);
      case AudioKind::kOgg:
        return ogg_stream(bytes);
      case AudioKind::kFlac:
        return flac_stream(bytes);
      default:
        return AudioStream{};
    }
  } catch (const length_parts::NeedBytes& need) {
    AudioStream stream;
    stream.status = AudioStream::Status::kNeedBytes;
    stream.offset = need.offset;
    // Clamped to the file's end: 256 bytes wanted at 900 of 1000 become 100.
    stream.size = std::min(need.size, file.size - need.offset);
    return stream;
  } catch (const length_parts::FileEnds&) {
    return AudioStream{};
  }
}

AudioPacket stream_packet(const AudioStream& stream, std::int64_t first, std::int64_t most) {
  AudioPacket packet;
  // The frame_bytes test also turns away FLAC streams, which leave it 0, and guards against
  // packets without bytes.
  if (stream.status != AudioStream::Status::kFound || stream.frame_bytes <= 0 || first < 0 ||
      first >= stream.frames)
    return packet;
  // A `most` of zero or less still gives one frame, so a caller advances; near the end, first 95
  // of 100 with most 10 gives 5.
  packet.frames = std::min(std::max<std::int64_t>(1, most), stream.frames - first);
  packet.offset = stream.data_offset + first * stream.frame_bytes;
  packet.size = packet.frames * stream.frame_bytes;
  return packet;
}

}  // namespace reelcalc
