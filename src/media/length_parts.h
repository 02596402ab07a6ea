// What the readers of single formats (length_*.cc) share: the parts of a
// file as they read them, asking for the next part they need by throwing,
// the integers of its headers, and their answers. Only audio_lengths.cc
// and those readers include it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "media/audio_lengths.h"
#include "media/length_rules.h"

namespace reelcalc {
namespace length_parts {

using Status = AudioLength::Status;

// What a reader throws: the part of the file it must see next, or that the
// file ends before what its headers promise.
struct NeedBytes {
  std::int64_t offset;
  std::int64_t size;
};
struct FileEnds {};

// A part asked for without a size of its own: most headers fit in it.
constexpr std::int64_t kPart = 64 << 10;

class Bytes {
 public:
  explicit Bytes(const FileParts& file) : file_(file) {}
  std::int64_t size() const { return file_.size; }

  // The n bytes at offset. A part not read yet is asked for with `want`
  // bytes from there (at least n); one past the end of the file throws
  // FileEnds.
  const unsigned char* at(std::int64_t offset, std::int64_t n, std::int64_t want = kPart) const {
    if (offset < 0 || n < 0 || n > file_.size || offset > file_.size - n) throw FileEnds{};
    auto part = file_.parts.upper_bound(offset);
    if (part != file_.parts.begin()) {
      --part;
      std::int64_t end = part->first + static_cast<std::int64_t>(part->second.size());
      if (end >= offset + n)
        return reinterpret_cast<const unsigned char*>(part->second.data()) + (offset - part->first);
    }
    throw NeedBytes{offset, std::max(n, want)};
  }
  bool fits(std::int64_t offset, std::int64_t n) const {
    return offset >= 0 && n >= 0 && n <= file_.size && offset <= file_.size - n;
  }

 private:
  const FileParts& file_;
};

inline std::uint32_t be16(const unsigned char* p) { return std::uint32_t{p[0]} << 8 | p[1]; }
inline std::uint32_t be32(const unsigned char* p) { return be16(p) << 16 | be16(p + 2); }
inline std::uint64_t be64(const unsigned char* p) {
  return std::uint64_t{be32(p)} << 32 | be32(p + 4);
}
inline std::uint32_t le16(const unsigned char* p) { return std::uint32_t{p[1]} << 8 | p[0]; }
inline std::uint32_t le32(const unsigned char* p) { return le16(p + 2) << 16 | le16(p); }
inline std::uint64_t le64(const unsigned char* p) {
  return std::uint64_t{le32(p + 4)} << 32 | le32(p);
}
inline bool named(const unsigned char* p, const char* name) {
  return std::memcmp(p, name, std::strlen(name)) == 0;
}

inline AudioLength found(std::int64_t samples, std::int64_t rate) {
  AudioLength length;
  if (samples <= 0 || rate <= 0 || samples > kMostSamples) {
    length.status = Status::kNoPlayingTime;
    return length;
  }
  length.status = Status::kFound;
  length.samples = samples;
  length.played = samples;
  length.rate = rate;
  return length;
}
inline AudioLength with_status(Status status) {
  AudioLength length;
  length.status = status;
  return length;
}

// The bytes of an ID3v2 tag's header: "ID3", its version, its flags and
// its size.
constexpr std::int64_t kId3v2HeaderBytes = 10;

// The bytes the ID3v2 tag that the kId3v2HeaderBytes at p open takes: its
// header, its syncsafe size of 28 bits, and a footer of 10 more where
// flagged; 0 where they open no tag.
inline std::int64_t id3v2_tag_bytes(const unsigned char* p) {
  if (!named(p, "ID3") || p[3] == 0xFF || p[4] == 0xFF) return 0;
  const std::int64_t size =
      (p[6] & 0x7F) << 21 | (p[7] & 0x7F) << 14 | (p[8] & 0x7F) << 7 | (p[9] & 0x7F);
  return kId3v2HeaderBytes + size + ((p[5] & 0x10) ? 10 : 0);
}

// Where the audio starts after the ID3v2 tags that may lead a file.
inline std::int64_t after_id3v2(const Bytes& bytes) {
  std::int64_t at = 0;
  while (bytes.fits(at, kId3v2HeaderBytes)) {
    const std::int64_t tag = id3v2_tag_bytes(bytes.at(at, kId3v2HeaderBytes));
    if (tag == 0) break;
    at += tag;
  }
  return at;
}

// The STREAMINFO block's sample count and rate.
inline void read_streaminfo(const unsigned char* info, std::int64_t* samples, std::int64_t* rate) {
  *rate = std::int64_t{info[10]} << 12 | info[11] << 4 | info[12] >> 4;
  *samples = static_cast<std::int64_t>(std::uint64_t{info[13] & 0x0Fu} << 32 | be32(info + 14));
}

// The STREAMINFO block's channels and bits a sample.
inline void read_streaminfo_format(const unsigned char* info, int* channels, int* bits) {
  *channels = ((info[12] >> 1) & 0x07) + 1;
  *bits = (((info[12] & 0x01) << 4) | (info[13] >> 4)) + 1;
}

// The readers of single formats, each over the bytes of one file.
AudioLength mpeg_length(const Bytes& bytes);
AudioLength ogg_length(const Bytes& bytes);
AudioLength flac_length(const Bytes& bytes);
AudioLength wav_length(const Bytes& bytes);
AudioLength aiff_length(const Bytes& bytes);
AudioLength mp4_length(const Bytes& bytes);

}  // namespace length_parts
}  // namespace reelcalc
