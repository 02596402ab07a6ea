// How long an audio file plays, read from its bytes alone (and, where they
// are Vorbis comments, its title and artist), as the page reads
// the files a user chooses: only the parts a length needs (an Ogg file's
// first and last pages, an MP3 file's first frame or, without a frame count
// there, its frame headers, the STREAMINFO of FLAC, the headers of WAV and
// AIFF, the sample tables of MP4). The caller hands over the parts of the
// file it has read; the reader names the next part it needs, until it has
// the length. Nothing here touches a file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace reelcalc {

// The formats read here, told apart by the file's extension as the audio
// library of reelcalc-list tells them; kOther for the audio formats whose
// lengths the page takes from its tag reader, kNone for names that are no
// audio. An MPEG, WAV or AIFF file in which no audio is found gives no
// playing time, as that library opens any file so named; other formats
// are then no audio.
enum class AudioKind { kNone, kMpeg, kOgg, kFlac, kWav, kAiff, kMp4, kOther };
AudioKind audio_kind_of(std::string_view name);

// The parts of a file read so far, by their offsets.
struct FileParts {
  std::int64_t size = 0;
  std::map<std::int64_t, std::string> parts;
};

struct AudioLength {
  enum class Status { kFound, kNeedBytes, kNotAudio, kNoPlayingTime, kNotReadHere };
  Status status = Status::kNotAudio;
  // kFound: the samples to list and their rate. Where a player that skips
  // the encoder's delay and padding (a LAME tag, iTunSMPB, an edit list)
  // plays less than one that decodes every frame, the longer: the tape must
  // hold either.
  std::int64_t samples = 0;
  std::int64_t rate = 0;
  // kNeedBytes: the part to read next (the size may be cut at the end).
  std::int64_t offset = 0;
  std::int64_t size = 0;
  // kFound, for the formats whose tags are Vorbis comments (Ogg, FLAC):
  // whether the file has them, and their first TITLE and ARTIST, UTF-8.
  bool has_tags = false;
  std::string title;
  std::string artist;
  std::string album;
};

AudioLength read_audio_length(AudioKind kind, const FileParts& file);

}  // namespace reelcalc
