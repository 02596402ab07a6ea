// The lengths of Ogg (Vorbis, Opus, FLAC) and FLAC files, with their tags,
// Vorbis comments.
#include <string_view>

#include "media/length_parts.h"

namespace reelcalc {
namespace length_parts {

namespace {

// The longest an Ogg page can be: its header, 255 lacing values of 255.
constexpr std::int64_t kLongestOggPage = 27 + 255 + 255 * 255;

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
  bool title = false, artist = false, album = false;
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
    } else if (!album && same_name(name, "ALBUM")) {
      length->album.assign(value);
      album = true;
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

}  // namespace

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
  bool chained = false;
  // A file cut short ends inside a page: the page runs past the file's end,
  // or not even its header is there (then the page before it is the last
  // one whole). Bytes after a whole page (a tag some programs append) are
  // no cut.
  bool cut = false;
  for (std::int64_t i = tail - 4; i >= 0; --i) {
    if (named(end + i, "OggS")) {
      OggPage last;
      const std::int64_t at = bytes.size() - tail + i;
      if (!read_ogg_page(bytes, at, &last)) {
        cut = true;
        continue;
      }
      if (at + last.header_size + last.body_size > bytes.size()) cut = true;
      last_granule = last.granule;
      chained = le32(bytes.at(at + 14, 4)) != le32(bytes.at(14, 4));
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
  length.chained = chained;
  if (cut && length.status == Status::kFound) {
    // As a WAV file cut short: no length to list, and what its last page
    // tells it held, against which a decode of it comes out short.
    length.status = Status::kNoPlayingTime;
    length.samples = 0;
    return length;
  }
  if (length.status == Status::kFound) {
    std::string tags = ogg_packet(bytes, 1, kMostTagBytes);
    if (tags.size() > tags_start) read_comments(std::string_view(tags).substr(tags_start), &length);
  }
  return length;
}

namespace {

// ---- FLAC

}  // namespace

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

}  // namespace length_parts
}  // namespace reelcalc
