#include "web/audio_lengths.h"

#include <algorithm>
#include <cstring>

namespace reelcalc {

namespace {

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
// The longest an Ogg page can be: its header, 255 lacing values of 255.
constexpr std::int64_t kLongestOggPage = 27 + 255 + 255 * 255;
// Far above any song, and small enough that no sum below can overflow.
constexpr std::int64_t kMaxSamples = std::int64_t{1} << 48;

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

std::uint32_t be16(const unsigned char* p) { return std::uint32_t{p[0]} << 8 | p[1]; }
std::uint32_t be32(const unsigned char* p) { return be16(p) << 16 | be16(p + 2); }
std::uint64_t be64(const unsigned char* p) { return std::uint64_t{be32(p)} << 32 | be32(p + 4); }
std::uint32_t le16(const unsigned char* p) { return std::uint32_t{p[1]} << 8 | p[0]; }
std::uint32_t le32(const unsigned char* p) { return le16(p + 2) << 16 | le16(p); }
std::uint64_t le64(const unsigned char* p) { return std::uint64_t{le32(p + 4)} << 32 | le32(p); }
bool named(const unsigned char* p, const char* name) {
  return std::memcmp(p, name, std::strlen(name)) == 0;
}

AudioLength found(std::int64_t samples, std::int64_t rate) {
  AudioLength length;
  if (samples <= 0 || rate <= 0 || samples > kMaxSamples) {
    length.status = Status::kNoPlayingTime;
    return length;
  }
  length.status = Status::kFound;
  length.samples = samples;
  length.rate = rate;
  return length;
}
AudioLength with_status(Status status) {
  AudioLength length;
  length.status = status;
  return length;
}

// Where the audio starts after the ID3v2 tags that may lead a file.
std::int64_t after_id3v2(const Bytes& bytes) {
  std::int64_t at = 0;
  while (bytes.fits(at, 10)) {
    const unsigned char* p = bytes.at(at, 10);
    if (!named(p, "ID3") || p[3] == 0xFF || p[4] == 0xFF) break;
    std::int64_t size =
        (p[6] & 0x7F) << 21 | (p[7] & 0x7F) << 14 | (p[8] & 0x7F) << 7 | (p[9] & 0x7F);
    at += 10 + size + ((p[5] & 0x10) ? 10 : 0);
  }
  return at;
}

// ---- MPEG audio (MP3, MP2)

struct MpegFrame {
  int version = 0;  // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
  int layer = 0;
  bool mono = false;
  std::int64_t rate = 0;
  std::int64_t length = 0;  // in bytes
  std::int64_t samples = 0;
};

bool read_frame_header(const unsigned char* p, MpegFrame* frame) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  int version_bits = (p[1] >> 3) & 3, layer_bits = (p[1] >> 1) & 3;
  int bitrate_index = p[2] >> 4, rate_index = (p[2] >> 2) & 3;
  if (version_bits == 1 || layer_bits == 0 || bitrate_index == 0 || bitrate_index == 15 ||
      rate_index == 3)
    return false;
  static const int kBitrates[5][15] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
  static const int kRates[3][3] = {
      {44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
  frame->version = version_bits == 3 ? 0 : version_bits == 2 ? 1 : 2;
  frame->layer = 4 - layer_bits;
  int table = frame->version == 0 ? frame->layer - 1 : frame->layer == 1 ? 3 : 4;
  std::int64_t bitrate = std::int64_t{kBitrates[table][bitrate_index]} * 1000;
  frame->rate = kRates[frame->version][rate_index];
  int padding = (p[2] >> 1) & 1;
  frame->mono = (p[3] >> 6) == 3;
  if (frame->layer == 1) {
    frame->length = (12 * bitrate / frame->rate + padding) * 4;
    frame->samples = 384;
  } else if (frame->layer == 2 || frame->version == 0) {
    frame->length = 144 * bitrate / frame->rate + padding;
    frame->samples = 1152;
  } else {
    frame->length = 72 * bitrate / frame->rate + padding;
    frame->samples = 576;
  }
  return frame->length >= 4;
}

bool same_stream(const MpegFrame& a, const MpegFrame& b) {
  return a.version == b.version && a.layer == b.layer && a.rate == b.rate;
}

// Whether a frame starts at `at`: a header there, and another of the same
// stream right after it unless the file ends first.
bool frame_at(const Bytes& bytes, std::int64_t at, MpegFrame* frame, std::int64_t want) {
  if (!bytes.fits(at, 4) || !read_frame_header(bytes.at(at, 4, want), frame)) return false;
  std::int64_t next = at + frame->length;
  if (!bytes.fits(next, 4)) return bytes.fits(at, frame->length);
  MpegFrame after;
  return read_frame_header(bytes.at(next, 4, want), &after) && same_stream(*frame, after);
}

// The first frame from `at` on, or -1.
std::int64_t next_frame(const Bytes& bytes, std::int64_t at, MpegFrame* frame, std::int64_t want) {
  for (; bytes.fits(at, 4); ++at) {
    if (bytes.at(at, 1, want)[0] == 0xFF && frame_at(bytes, at, frame, want)) return at;
  }
  return -1;
}

// The frame count of a Xing or Info header in the first frame (0 for none).
// Only a header that gives both the frames and the bytes counts, as the
// audio library of reelcalc-list requires; a VBRI header does not, since
// the decoder there counts such files' frames.
std::int64_t xing_frames(const unsigned char* frame, const MpegFrame& header) {
  int side = header.version == 0 ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17);
  if (header.length < 4 + side + 16) return 0;
  const unsigned char* xing = frame + 4 + side;
  if (!named(xing, "Xing") && !named(xing, "Info")) return 0;
  std::uint32_t flags = be32(xing + 4);
  if ((flags & 3) != 3) return 0;
  std::uint32_t frames = be32(xing + 8), size = be32(xing + 12);
  return size > 0 ? frames : 0;
}

bool is_tag_frame(const unsigned char* frame, const MpegFrame& header) {
  int side = header.version == 0 ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17);
  if (header.length >= 4 + side + 4) {
    const unsigned char* xing = frame + 4 + side;
    if (named(xing, "Xing") || named(xing, "Info")) return true;
  }
  return header.length >= 40 && named(frame + 36, "VBRI");
}

// Every frame a decoder plays: the frame that holds a Xing, Info or VBRI
// header is none. A decoder that ignores a LAME tag's delay and padding
// plays all of their samples, and one that honours them fewer, so the
// frames alone give the longer length.
AudioLength mpeg_length(const Bytes& bytes) {
  MpegFrame first;
  std::int64_t start = next_frame(bytes, after_id3v2(bytes), &first, kPart);
  if (start < 0) return with_status(Status::kNoPlayingTime);
  const unsigned char* head = bytes.at(start, std::min(first.length, bytes.size() - start));
  if (first.length <= bytes.size() - start) {
    if (std::int64_t frames = xing_frames(head, first))
      return found(frames * first.samples, first.rate);
  }
  // Counted one by one, past damaged bytes as a decoder finds its way.
  std::int64_t rest = bytes.size() - start;
  std::int64_t frames = 0;
  std::int64_t at = start;
  bool first_frame = true;
  while (bytes.fits(at, 4)) {
    MpegFrame frame;
    const unsigned char* p = bytes.at(at, 4, rest);
    if (read_frame_header(p, &frame) && same_stream(frame, first)) {
      if (!bytes.fits(at, frame.length)) break;
      if (!(first_frame && is_tag_frame(bytes.at(at, frame.length, rest), frame))) ++frames;
      first_frame = false;
      at += frame.length;
      continue;
    }
    if (named(p, "TAG") || (bytes.fits(at, 8) && named(bytes.at(at, 8, rest), "APETAGEX")) ||
        (bytes.fits(at, 11) && named(bytes.at(at, 11, rest), "LYRICSBEGIN")))
      break;
    at = next_frame(bytes, at + 1, &frame, rest);
    if (at < 0) break;
  }
  return found(frames * first.samples, first.rate);
}

// ---- Vorbis comments, the tags of Ogg and FLAC: a vendor string, then
// fields "NAME=value", each led by its length (32 bits, little-endian).

constexpr std::int64_t kMostTagBytes = 4 << 20;

bool same_name(std::string_view field, std::string_view name) {
  if (field.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = field[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != name[i]) return false;
  }
  return true;
}

// The first TITLE and ARTIST of a comment block (read as far as it goes).
void read_comments(std::string_view block, AudioLength* length) {
  auto take = [&](std::uint32_t* value) {
    if (block.size() < 4) return false;
    *value = le32(reinterpret_cast<const unsigned char*>(block.data()));
    block.remove_prefix(4);
    return true;
  };
  std::uint32_t size = 0, count = 0;
  if (!take(&size) || size > block.size()) return;
  block.remove_prefix(size);
  if (!take(&count)) return;
  length->has_tags = true;
  bool title = false, artist = false;
  for (std::uint32_t i = 0; i < count && take(&size) && size <= block.size(); ++i) {
    std::string_view field = block.substr(0, size);
    block.remove_prefix(size);
    size_t equals = field.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view name = field.substr(0, equals), value = field.substr(equals + 1);
    if (!title && same_name(name, "TITLE")) {
      length->title.assign(value);
      title = true;
    } else if (!artist && same_name(name, "ARTIST")) {
      length->artist.assign(value);
      artist = true;
    }
  }
}

// ---- Ogg (Vorbis, Opus, FLAC)

struct OggPage {
  std::int64_t granule = -1;
  std::int64_t header_size = 0;
  std::int64_t body_size = 0;
};

bool read_ogg_page(const Bytes& bytes, std::int64_t at, OggPage* page) {
  if (!bytes.fits(at, 27)) return false;
  const unsigned char* p = bytes.at(at, 27);
  if (!named(p, "OggS") || p[4] != 0) return false;
  page->granule = static_cast<std::int64_t>(le64(p + 6));
  int segments = p[26];
  page->header_size = 27 + segments;
  if (!bytes.fits(at, page->header_size)) return false;
  const unsigned char* lacing = bytes.at(at + 27, segments);
  page->body_size = 0;
  for (int i = 0; i < segments; ++i) page->body_size += lacing[i];
  return true;
}

// The STREAMINFO block's sample count and rate.
void read_streaminfo(const unsigned char* info, std::int64_t* samples, std::int64_t* rate) {
  *rate = std::int64_t{info[10]} << 12 | info[11] << 4 | info[12] >> 4;
  *samples = static_cast<std::int64_t>(std::uint64_t{info[13] & 0x0Fu} << 32 | be32(info + 14));
}

// The first `most` bytes of the packet numbered `which` (from 0) of the
// stream that the file's first page starts.
std::string ogg_packet(const Bytes& bytes, int which, std::int64_t most) {
  std::string packet;
  int number = 0;
  std::uint32_t serial = 0;
  OggPage page;
  for (std::int64_t at = 0; read_ogg_page(bytes, at, &page);) {
    std::uint32_t page_serial = le32(bytes.at(at + 14, 4));
    if (at == 0) serial = page_serial;
    int segments = static_cast<int>(page.header_size - 27);
    std::string lacing(reinterpret_cast<const char*>(bytes.at(at + 27, segments)), segments);
    std::int64_t body = at + page.header_size;
    at = body + page.body_size;
    if (page_serial != serial) continue;
    for (int i = 0; i < segments; ++i) {
      std::int64_t size = static_cast<unsigned char>(lacing[i]);
      if (number == which && size > 0) {
        packet.append(reinterpret_cast<const char*>(bytes.at(body, size)), size);
        if (static_cast<std::int64_t>(packet.size()) >= most) return packet;
      }
      body += size;
      if (size < 255 && number++ == which) return packet;
    }
  }
  return packet;
}

// The granule position of the last page counts the samples up to its end,
// from the first page's (0 in every stream that starts at its beginning).
AudioLength ogg_length(const Bytes& bytes) {
  OggPage first;
  if (!read_ogg_page(bytes, 0, &first)) return with_status(Status::kNotAudio);
  std::int64_t packet_size = std::min<std::int64_t>(first.body_size, 64);
  if (!bytes.fits(first.header_size, packet_size)) return with_status(Status::kNotAudio);
  const unsigned char* packet = bytes.at(first.header_size, packet_size);

  // The last page: the last "OggS" in the file.
  std::int64_t tail = std::min(bytes.size(), kLongestOggPage + 27);
  const unsigned char* end = bytes.at(bytes.size() - tail, tail);
  std::int64_t last_granule = -1;
  for (std::int64_t i = tail - 4; i >= 0; --i) {
    if (named(end + i, "OggS")) {
      OggPage last;
      if (read_ogg_page(bytes, bytes.size() - tail + i, &last)) last_granule = last.granule;
      break;
    }
  }
  std::int64_t played = last_granule >= 0 && first.granule >= 0 ? last_granule - first.granule : 0;

  AudioLength length;
  std::size_t tags_start = 0;
  if (packet_size >= 16 && packet[0] == 1 && named(packet + 1, "vorbis")) {
    length = found(played, le32(packet + 12));
    tags_start = 7;  // "\3vorbis"
  } else if (packet_size >= 12 && named(packet, "OpusHead")) {
    length = found(played - static_cast<std::int64_t>(le16(packet + 10)), 48000);
    tags_start = 8;  // "OpusTags"
  } else if (packet_size >= 17 + 34 && packet[0] == 0x7F && named(packet + 1, "FLAC") &&
             named(packet + 9, "fLaC")) {
    std::int64_t samples = 0, rate = 0;
    read_streaminfo(packet + 17, &samples, &rate);
    length = found(samples > 0 ? samples : std::max<std::int64_t>(last_granule, 0), rate);
    tags_start = 4;  // a metadata block's header
  } else {
    return with_status(Status::kNotReadHere);
  }
  if (length.status == Status::kFound) {
    std::string tags = ogg_packet(bytes, 1, kMostTagBytes);
    if (tags.size() > tags_start) read_comments(std::string_view(tags).substr(tags_start), &length);
  }
  return length;
}

// ---- FLAC

AudioLength flac_length(const Bytes& bytes) {
  std::int64_t at = after_id3v2(bytes);
  if (!bytes.fits(at, 4 + 4 + 34) || !named(bytes.at(at, 4), "fLaC"))
    return with_status(Status::kNotAudio);
  const unsigned char* block = bytes.at(at + 4, 4 + 34);
  if ((block[0] & 0x7F) != 0) return with_status(Status::kNotAudio);
  std::int64_t samples = 0, rate = 0;
  read_streaminfo(block + 4, &samples, &rate);
  AudioLength length = found(samples, rate);
  // The metadata blocks: a byte of type (the last one's high bit set), then
  // three of size. Type 4 holds the Vorbis comments.
  for (std::int64_t next = at + 4; length.status == Status::kFound && bytes.fits(next, 4);) {
    const unsigned char* header = bytes.at(next, 4);
    std::int64_t size = std::int64_t{header[1]} << 16 | header[2] << 8 | header[3];
    if ((header[0] & 0x7F) == 4) {
      std::int64_t read = std::min(size, kMostTagBytes);
      if (!bytes.fits(next + 4, read)) break;
      read_comments(std::string_view(reinterpret_cast<const char*>(bytes.at(next + 4, read)), read),
                    &length);
      break;
    }
    if (header[0] & 0x80) break;
    next += 4 + size;
  }
  return length;
}

// ---- RIFF WAVE and AIFF: chunks after a 12-byte form header, each a name
// and a size (little-endian in RIFF, big-endian in AIFF), padded to an even
// length.

bool chunk_name_valid(const unsigned char* name) {
  for (int i = 0; i < 4; ++i) {
    if (name[i] < 32 || name[i] > 126) return false;
  }
  return true;
}

// The format of a fmt chunk: its tag, or for WAVE_FORMAT_EXTENSIBLE the tag
// its subformat starts with.
std::uint32_t wav_format(const std::string& fmt) {
  const unsigned char* f = reinterpret_cast<const unsigned char*>(fmt.data());
  std::uint32_t tag = le16(f);
  return tag == 0xFFFE && fmt.size() >= 26 ? le16(f + 24) : tag;
}

// PCM and floating-point samples are counted by the data's size; other
// formats by their fact chunk. A chunk that runs past the end of the file
// ends the reading, as a data chunk that does gives no length.
AudioLength wav_length(const Bytes& bytes) {
  if (!bytes.fits(0, 12) || !named(bytes.at(0, 12), "RIFF") || !named(bytes.at(8, 4), "WAVE"))
    return with_status(Status::kNoPlayingTime);
  std::string format;
  std::int64_t data_size = -1, fact_samples = 0;
  auto by_size = [&] {
    return format.size() >= 16 && (wav_format(format) == 1 || wav_format(format) == 3);
  };
  for (std::int64_t at = 12; bytes.fits(at, 8);) {
    const unsigned char* header = bytes.at(at, 8);
    if (!chunk_name_valid(header)) break;
    std::int64_t size = le32(header + 4);
    if (!bytes.fits(at + 8, size)) break;
    std::int64_t padding = (size & 1) && bytes.fits(at + 8 + size, 1) ? 1 : 0;
    if (named(header, "fmt ") && format.empty()) {
      std::int64_t kept = std::min<std::int64_t>(size, 40);
      format.assign(reinterpret_cast<const char*>(bytes.at(at + 8, kept)), kept);
    } else if (named(header, "data") && data_size < 0) {
      data_size = size + padding;
    } else if (named(header, "fact") && fact_samples == 0 && size >= 4) {
      fact_samples = le32(bytes.at(at + 8, 4));
    }
    if (!format.empty() && data_size >= 0 && (by_size() || fact_samples > 0)) break;
    at += 8 + size + padding;
  }
  if (format.size() < 16 || data_size <= 0) return with_status(Status::kNoPlayingTime);
  const unsigned char* f = reinterpret_cast<const unsigned char*>(format.data());
  std::int64_t channels = le16(f + 2), rate = le32(f + 4), bits = le16(f + 14);
  if (!by_size()) return found(fact_samples, rate);
  if (channels <= 0 || bits <= 0) return with_status(Status::kNoPlayingTime);
  return found(data_size / (channels * ((bits + 7) / 8)), rate);
}

// An 80-bit IEEE extended number (AIFF's sample rate), as a whole number.
std::int64_t extended_value(const unsigned char* p) {
  int exponent = static_cast<int>((p[0] & 0x7F) << 8 | p[1]) - 16383;
  std::uint64_t mantissa = be64(p + 2);
  if (p[0] & 0x80 || exponent < 0 || exponent > 62) return 0;
  return static_cast<std::int64_t>(mantissa >> (63 - exponent));
}

// AIFF's tags are read from its ID3 chunk alone, as the audio library of
// reelcalc-list reads them: without one, the file has none (its NAME and
// AUTH chunks are not read).
AudioLength aiff_length(const Bytes& bytes) {
  if (!bytes.fits(0, 12) || !named(bytes.at(0, 4), "FORM") ||
      !(named(bytes.at(8, 4), "AIFF") || named(bytes.at(8, 4), "AIFC")))
    return with_status(Status::kNoPlayingTime);
  AudioLength length = with_status(Status::kNoPlayingTime);
  bool has_id3 = false;
  for (std::int64_t at = 12; bytes.fits(at, 8);) {
    const unsigned char* header = bytes.at(at, 8);
    if (!chunk_name_valid(header)) break;
    std::int64_t size = be32(header + 4);
    if (named(header, "COMM") && length.status != Status::kFound) {
      if (size < 18 || !bytes.fits(at + 8, 18)) return with_status(Status::kNoPlayingTime);
      const unsigned char* comm = bytes.at(at + 8, 18);
      length = found(be32(comm + 2), extended_value(comm + 8));
      if (length.status != Status::kFound) return length;
    } else if (named(header, "ID3 ") || named(header, "id3 ")) {
      has_id3 = true;
    }
    at += 8 + size + (size & 1);
  }
  // Without an ID3 chunk, no tags: the title is the file's name.
  length.has_tags = !has_id3 && length.status == Status::kFound;
  return length;
}

// ---- MP4 (M4A): boxes of a size and a name, the sample tables inside
// moov/trak/mdia of the first sound track.

struct Box {
  std::int64_t body = 0;  // where its contents start
  std::int64_t end = 0;
  const unsigned char* name = nullptr;
};

// The boxes in [at, end), read from bytes that the caller already has.
bool box_at(const Bytes& bytes, std::int64_t at, std::int64_t end, Box* box) {
  if (at + 8 > end) return false;
  const unsigned char* p = bytes.at(at, 8);
  std::int64_t size = be32(p);
  box->name = p + 4;
  box->body = at + 8;
  if (size == 1) {
    if (at + 16 > end) return false;
    std::uint64_t large = be64(bytes.at(at + 8, 8));
    if (large > static_cast<std::uint64_t>(end - at)) return false;
    size = static_cast<std::int64_t>(large);
    box->body = at + 16;
  } else if (size == 0) {
    size = end - at;
  }
  if (size < box->body - at || size > end - at) return false;
  box->end = at + size;
  return true;
}

bool find_box(const Bytes& bytes, std::int64_t at, std::int64_t end, const char* name, Box* box) {
  for (; box_at(bytes, at, end, box); at = box->end) {
    if (named(box->name, name)) return true;
  }
  return false;
}

AudioLength mp4_length(const Bytes& bytes) {
  Box moov;
  if (!bytes.fits(0, 8) || !named(bytes.at(4, 4), "ftyp")) return with_status(Status::kNotAudio);
  if (!find_box(bytes, 0, bytes.size(), "moov", &moov)) return with_status(Status::kNotAudio);
  bytes.at(moov.body, moov.end - moov.body, moov.end - moov.body);
  for (Box trak; find_box(bytes, moov.body, moov.end, "trak", &trak); moov.body = trak.end) {
    Box mdia, hdlr, mdhd, minf, stbl, stts;
    if (!find_box(bytes, trak.body, trak.end, "mdia", &mdia) ||
        !find_box(bytes, mdia.body, mdia.end, "hdlr", &hdlr) || hdlr.end - hdlr.body < 12 ||
        !named(bytes.at(hdlr.body + 8, 4), "soun"))
      continue;
    if (!find_box(bytes, mdia.body, mdia.end, "mdhd", &mdhd) || mdhd.end - mdhd.body < 24)
      return with_status(Status::kNoPlayingTime);
    const unsigned char* m = bytes.at(mdhd.body, mdhd.end - mdhd.body);
    bool wide = m[0] == 1;
    if (wide && mdhd.end - mdhd.body < 36) return with_status(Status::kNoPlayingTime);
    std::int64_t timescale = be32(m + (wide ? 20 : 12));
    std::int64_t duration =
        wide ? static_cast<std::int64_t>(be64(m + 24) & (kMaxSamples - 1)) : be32(m + 16);
    // The sample tables: each entry a count of samples and their duration.
    std::int64_t samples = 0;
    if (find_box(bytes, mdia.body, mdia.end, "minf", &minf) &&
        find_box(bytes, minf.body, minf.end, "stbl", &stbl) &&
        find_box(bytes, stbl.body, stbl.end, "stts", &stts) && stts.end - stts.body >= 8) {
      const unsigned char* t = bytes.at(stts.body, stts.end - stts.body);
      std::int64_t entries = std::min<std::int64_t>(be32(t + 4), (stts.end - stts.body - 8) / 8);
      for (std::int64_t i = 0; i < entries && samples <= kMaxSamples; ++i)
        samples += std::int64_t{be32(t + 8 + 8 * i)} * be32(t + 12 + 8 * i);
    }
    return found(samples > 0 ? samples : duration, timescale);
  }
  return with_status(Status::kNoPlayingTime);
}

// Changes only A to Z, whatever the locale; other bytes, such as those of UTF-8 letters, pass
// through unchanged.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

// Goes by the name alone; no byte of the file is looked at. "a/Song.FLAC" is kFlac.
AudioKind audio_kind_of(std::string_view name) {
  size_t slash = name.rfind('/');
  // The folder is cut off first, so that a dot in it does not count: "v1.mp3/Song" has no
  // extension.
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  size_t dot = base.rfind('.');
  // A name whose only dot starts it, such as ".mp3", has no extension either. "Song." gets past
  // this test with an empty extension, which matches no entry below.
  if (dot == std::string_view::npos || dot == 0) return AudioKind::kNone;
  const std::string extension = lower_ascii(base.substr(dot + 1));
  struct Kind {
    const char* extension;
    AudioKind kind;
  };
  // The extensions of the formats the audio library of reelcalc-list reads
  // (TagLib 1.13, as Debian 12 has it).
  static const Kind kKinds[] = {
      {"mp3", AudioKind::kMpeg},  {"ogg", AudioKind::kOgg},      {"oga", AudioKind::kOgg},
      {"opus", AudioKind::kOgg},  {"flac", AudioKind::kFlac},    {"wav", AudioKind::kWav},
      {"aif", AudioKind::kAiff},  {"aiff", AudioKind::kAiff},    {"afc", AudioKind::kAiff},
      {"aifc", AudioKind::kAiff}, {"m4a", AudioKind::kMp4},      {"m4r", AudioKind::kMp4},
      {"m4b", AudioKind::kMp4},   {"m4p", AudioKind::kMp4},      {"3g2", AudioKind::kMp4},
      {"mp4", AudioKind::kMp4},   {"m4v", AudioKind::kMp4},      {"spx", AudioKind::kOther},
      {"mpc", AudioKind::kOther}, {"wv", AudioKind::kOther},     {"tta", AudioKind::kOther},
      {"wma", AudioKind::kOther}, {"asf", AudioKind::kOther},    {"ape", AudioKind::kOther},
      {"mod", AudioKind::kOther}, {"module", AudioKind::kOther}, {"nst", AudioKind::kOther},
      {"wow", AudioKind::kOther}, {"s3m", AudioKind::kOther},    {"it", AudioKind::kOther},
      {"xm", AudioKind::kOther},
  };
  for (const Kind& kind : kKinds) {
    if (extension == kind.extension) return kind.kind;
  }
  return AudioKind::kNone;
}

AudioLength read_audio_length(AudioKind kind, const FileParts& file) {
  Bytes bytes(file);
  try {
    switch (kind) {
      case AudioKind::kMpeg:
        return mpeg_length(bytes);
      case AudioKind::kOgg:
        return ogg_length(bytes);
      case AudioKind::kFlac:
        return flac_length(bytes);
      case AudioKind::kWav:
        return wav_length(bytes);
      case AudioKind::kAiff:
        return aiff_length(bytes);
      case AudioKind::kMp4:
        return mp4_length(bytes);
      case AudioKind::kOther:
        return with_status(Status::kNotReadHere);
      case AudioKind::kNone:
        break;
    }
    return with_status(Status::kNotAudio);
  } catch (const NeedBytes& need) {
    AudioLength length;
    length.status = Status::kNeedBytes;
    length.offset = need.offset;
    length.size = std::min(need.size, file.size - need.offset);
    return length;
  } catch (const FileEnds&) {
    return with_status(Status::kNotAudio);
  }
}

}  // namespace reelcalc
