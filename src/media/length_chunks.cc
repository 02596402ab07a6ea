// The lengths of files made of chunks: RIFF WAVE, AIFF and MP4.
#include "media/length_parts.h"

namespace reelcalc {
namespace length_parts {

namespace {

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

}  // namespace

// PCM and floating-point samples are counted by the data's size; other
// formats by their fact chunk. A chunk that runs past the end of the file
// ends the reading, as a data chunk that does gives no length; where the
// RIFF header's size agrees with that data chunk (no writer's stand-in for
// a size it did not know), the file was cut short, and `played` says what
// it should hold.
AudioLength wav_length(const Bytes& bytes) {
  if (!bytes.fits(0, 12) || !named(bytes.at(0, 12), "RIFF") || !named(bytes.at(8, 4), "WAVE"))
    return with_status(Status::kNoPlayingTime);
  std::string format;
  std::int64_t data_size = -1, fact_samples = 0, cut_data_end = -1, cut_data_size = -1;
  auto by_size = [&] {
    return format.size() >= 16 && (wav_format(format) == 1 || wav_format(format) == 3);
  };
  for (std::int64_t at = 12; bytes.fits(at, 8);) {
    const unsigned char* header = bytes.at(at, 8);
    if (!chunk_name_valid(header)) break;
    std::int64_t size = le32(header + 4);
    if (!bytes.fits(at + 8, size)) {
      if (named(header, "data") && data_size < 0) {
        cut_data_size = size;
        cut_data_end = at + 8 + size;
      }
      break;
    }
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
  if (format.size() < 16 || (data_size <= 0 && cut_data_size <= 0))
    return with_status(Status::kNoPlayingTime);
  const unsigned char* f = reinterpret_cast<const unsigned char*>(format.data());
  std::int64_t channels = le16(f + 2), rate = le32(f + 4), bits = le16(f + 14);
  if (data_size <= 0) {
    AudioLength length = with_status(Status::kNoPlayingTime);
    const std::int64_t riff_end = std::int64_t{le32(bytes.at(4, 4))} + 8;
    if (by_size() && channels > 0 && bits > 0 && cut_data_size < 0xFFFFFFFF &&
        riff_end < 0xFFFFFFFF + std::int64_t{8} && riff_end >= cut_data_end) {
      length.played = cut_data_size / (channels * ((bits + 7) / 8));
      length.rate = rate;
    }
    return length;
  }
  if (!by_size()) return found(fact_samples, rate);
  if (channels <= 0 || bits <= 0) return with_status(Status::kNoPlayingTime);
  return found(data_size / (channels * ((bits + 7) / 8)), rate);
}

namespace {

// An 80-bit IEEE extended number (AIFF's sample rate), as a whole number.
std::int64_t extended_value(const unsigned char* p) {
  int exponent = static_cast<int>((p[0] & 0x7F) << 8 | p[1]) - 16383;
  std::uint64_t mantissa = be64(p + 2);
  if (p[0] & 0x80 || exponent < 0 || exponent > 62) return 0;
  return static_cast<std::int64_t>(mantissa >> (63 - exponent));
}

}  // namespace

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

namespace {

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

}  // namespace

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
        wide ? static_cast<std::int64_t>(be64(m + 24) & (kMostSamples - 1)) : be32(m + 16);
    // The sample tables: each entry a count of samples and their duration.
    std::int64_t samples = 0;
    if (find_box(bytes, mdia.body, mdia.end, "minf", &minf) &&
        find_box(bytes, minf.body, minf.end, "stbl", &stbl) &&
        find_box(bytes, stbl.body, stbl.end, "stts", &stts) && stts.end - stts.body >= 8) {
      const unsigned char* t = bytes.at(stts.body, stts.end - stts.body);
      // A table that claims more entries than its box holds does not add up.
      std::int64_t entries = be32(t + 4);
      if (entries > (stts.end - stts.body - 8) / 8) return with_status(Status::kNoPlayingTime);
      for (std::int64_t i = 0; i < entries && samples <= kMostSamples; ++i) {
        std::uint64_t run = std::uint64_t{be32(t + 8 + 8 * i)} * be32(t + 12 + 8 * i);
        samples += static_cast<std::int64_t>(std::min<std::uint64_t>(run, kMostSamples + 1));
      }
    }
    return found(samples > 0 ? samples : duration, timescale);
  }
  return with_status(Status::kNoPlayingTime);
}

}  // namespace length_parts
}  // namespace reelcalc
