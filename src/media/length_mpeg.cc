// The length of MPEG audio (MP3): the frame count of a Xing or Info frame,
// else the frames counted one by one.
#include "media/length_parts.h"

namespace reelcalc {
namespace length_parts {

namespace {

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

// What a Xing or Info header in the first frame counts: its frames (0 for
// none) and, in the LAME tag after it, the encoder's delay and padding.
// Only a header that gives both the frames and the bytes counts, as the
// audio library of reelcalc-list requires; a VBRI header does not, since
// the decoder there counts such files' frames.
struct XingCount {
  std::int64_t frames = 0;
  std::int64_t delay = 0;
  std::int64_t padding = 0;
};

XingCount xing_count(const unsigned char* frame, const MpegFrame& header) {
  XingCount count;
  int side = header.version == 0 ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17);
  if (header.length < 4 + side + 16) return count;
  const unsigned char* xing = frame + 4 + side;
  if (!named(xing, "Xing") && !named(xing, "Info")) return count;
  std::uint32_t flags = be32(xing + 4);
  if ((flags & 3) != 3) return count;
  std::uint32_t frames = be32(xing + 8), size = be32(xing + 12);
  if (size == 0) return count;
  count.frames = frames;
  // The LAME tag follows the fields the flags name: frames, bytes, the
  // table of contents, the quality. Its delay and padding are 12 bits each.
  std::int64_t tag = 4 + side + 16 + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
  if (header.length >= tag + 24) {
    const unsigned char* lame = frame + tag;
    if (named(lame, "LAME") || named(lame, "Lavf") || named(lame, "Lavc")) {
      count.delay = std::int64_t{lame[21]} << 4 | lame[22] >> 4;
      count.padding = std::int64_t{lame[22] & 0x0Fu} << 8 | lame[23];
    }
  }
  return count;
}

bool is_tag_frame(const unsigned char* frame, const MpegFrame& header) {
  int side = header.version == 0 ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17);
  if (header.length >= 4 + side + 4) {
    const unsigned char* xing = frame + 4 + side;
    if (named(xing, "Xing") || named(xing, "Info")) return true;
  }
  return header.length >= 40 && named(frame + 36, "VBRI");
}

}  // namespace

// Every frame a decoder plays: the frame that holds a Xing, Info or VBRI
// header is none. A decoder that ignores a LAME tag's delay and padding
// plays all of their samples, and one that honours them fewer, so the
// frames alone give the longer length; `played` the shorter.
AudioLength mpeg_length(const Bytes& bytes) {
  MpegFrame first;
  std::int64_t start = next_frame(bytes, after_id3v2(bytes), &first, kPart);
  if (start < 0) return with_status(Status::kNoPlayingTime);
  const unsigned char* head = bytes.at(start, std::min(first.length, bytes.size() - start));
  if (first.length <= bytes.size() - start) {
    const XingCount xing = xing_count(head, first);
    if (xing.frames > 0) {
      AudioLength length = found(xing.frames * first.samples, first.rate);
      const std::int64_t played = length.samples - xing.delay - xing.padding;
      if (length.status == Status::kFound && played > 0) length.played = played;
      return length;
    }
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

}  // namespace length_parts
}  // namespace reelcalc
