// Which reader reads a file, by its name, and the reading of its parts.
#include "media/audio_lengths.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "media/length_parts.h"
#include "text/ascii_text.h"

namespace reelcalc {

// Only what follows the last dot of the last path component counts, in any case of ASCII letters:
// "a.b/Song.MP3" is kMpeg, while "a.mp3/song" has no dot in its last component and is kNone.
AudioKind audio_kind_of(std::string_view name) {
  size_t slash = name.rfind('/');
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  size_t dot = base.rfind('.');
  // A dot in first place makes a hidden name, not an extension, so ".mp3" is kNone.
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

// Keeps nothing between calls: the reader for the kind starts over on the parts in `file`, and a
// part it still lacks comes out as a NeedBytes exception, turned here into a kNeedBytes answer.
// The caller adds that part and calls again.
AudioLength read_audio_length(AudioKind kind, const FileParts& file) {
  using namespace length_parts;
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
    // Cut at the file's end: 200 bytes wanted at offset 900 of a 1000-byte file become 100. An
    // offset at or past the end gives 0 or less, which the reading loop below takes as a failure.
    length.size = std::min(need.size, file.size - need.offset);
    return length;
  } catch (const FileEnds&) {
    return with_status(Status::kNotAudio);
  }
}

// A kind added to AudioKind counts as stating its samples unless it is excluded here.
bool states_played_samples(AudioKind kind) {
  return kind != AudioKind::kNone && kind != AudioKind::kOther && kind != AudioKind::kMp4;
}

StatedLength stated_length(const AudioLength& length) {
  StatedLength stated;
  // The rate is checked too, so that a caller may divide by it whenever samples is not -1.
  if (length.status == AudioLength::Status::kFound && !length.chained && length.rate > 0) {
    stated.samples = length.played;
    stated.rate = length.rate;
  }
  return stated;
}

void add_file_part(FileParts* file, std::int64_t offset, std::string bytes) {
  // The first part at or after offset; only the one before it can start earlier and reach into the
  // new bytes.
  auto next = file->parts.lower_bound(offset);
  if (next != file->parts.begin()) {
    auto before = std::prev(next);
    std::int64_t end = before->first + static_cast<std::int64_t>(before->second.size());
    if (end >= offset) {
      // Where both hold the same bytes, those read earlier stay. With 10 bytes at 0 and 10 new
      // ones at 5, end is 10, so the new bytes from index 5 on are appended, making 15 at 0.
      // Without this test, a new part lying wholly inside the old one could put the append
      // position past its end, and append would throw.
      if (end < offset + static_cast<std::int64_t>(bytes.size()))
        before->second.append(bytes, static_cast<std::size_t>(end - offset), std::string::npos);
      offset = before->first;
      bytes = std::move(before->second);
      file->parts.erase(before);
    }
  }
  // Looked up afresh, since offset may have moved back and the erase above changed the map. One
  // new part can close several gaps, so the loop goes on until a part starts beyond the end, which
  // grows as parts are joined.
  for (next = file->parts.lower_bound(offset); next != file->parts.end();) {
    std::int64_t end = offset + static_cast<std::int64_t>(bytes.size());
    if (next->first > end) break;
    std::int64_t next_end = next->first + static_cast<std::int64_t>(next->second.size());
    // A part that reaches no further than the joined bytes adds nothing and is just erased.
    if (next_end > end)
      bytes.append(next->second, static_cast<std::size_t>(end - next->first), std::string::npos);
    next = file->parts.erase(next);
  }
  file->parts[offset] = std::move(bytes);
}

AudioLength read_audio_length(AudioKind kind, std::int64_t file_size, const PartReader& read) {
  FileParts file;
  file.size = file_size;
  // Each round reads a part not read before; a reader asks for a few.
  for (int round = 0; round < 1000; ++round) {
    AudioLength length = read_audio_length(kind, file);
    if (length.status != AudioLength::Status::kNeedBytes) return length;
    std::string bytes;
    // A short read counts as a failure: the reader would otherwise ask for the missing bytes
    // again.
    if (length.size <= 0 || !read(length.offset, length.size, &bytes) ||
        static_cast<std::int64_t>(bytes.size()) != length.size)
      break;
    add_file_part(&file, length.offset, std::move(bytes));
  }
  return length_parts::with_status(AudioLength::Status::kNotAudio);
}

bool starts_musepack_stream(std::int64_t file_size, const PartReader& read) {
  using length_parts::kId3v2HeaderBytes;
  std::string bytes;
  std::int64_t start = 0;
  // One tag only: TagLib reads the stream from the end of the first.
  if (file_size >= kId3v2HeaderBytes && read(0, kId3v2HeaderBytes, &bytes)) {
    start = length_parts::id3v2_tag_bytes(reinterpret_cast<const unsigned char*>(bytes.data()));
  }
  // Negative when the tag claims more bytes than the file has; the next test refuses that before
  // anything is read there. Three bytes are enough for "MP+", but "MPCK" needs all four.
  const std::int64_t size = std::min<std::int64_t>(4, file_size - start);
  if (size < 3 || !read(start, size, &bytes)) return false;
  return bytes.compare(0, 3, "MP+") == 0 || bytes == "MPCK";
}

}  // namespace reelcalc
