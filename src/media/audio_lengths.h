// How long an audio file plays, read from its bytes alone (and, where they
// are Vorbis comments, its title and artist), as the page reads the files a
// user chooses and the programs read theirs: only the parts a length needs (an Ogg file's
// first and last pages, an MP3 file's first frame or, without a frame count
// there, its frame headers, the STREAMINFO of FLAC, the headers of WAV and
// AIFF, the sample tables of MP4). The caller hands over the parts of the
// file it has read; the reader names the next part it needs, until it has
// the length. Nothing here touches a file.
#pragma once

#include <cstdint>
#include <functional>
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
  // kFound: the samples a decoder that honours the encoder's delay and
  // padding (a LAME tag) plays; `samples` where the file records none.
  // kNoPlayingTime: for a file cut short whose headers still tell what it
  // held (a WAV file's data size, an Ogg file's last page), those samples
  // at `rate`; else 0.
  std::int64_t played = 0;
  // kFound, for Ogg: the file's last page belongs to another logical stream
  // than its first, as in a chain of streams, whose length the granule
  // positions of those pages do not give.
  bool chained = false;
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

// What a whole file plays as its headers state it, before any decoding:
// the rule of reelcalc-render's fit check, which the page's Record view
// asks too. Only the kinds whose headers state what a decoder plays: not
// MP4, whose stated count and what the decoder plays differ by the priming
// it works out as it opens the file, nor the kinds not read here.
bool states_played_samples(AudioKind kind);

struct StatedLength {
  std::int64_t samples = -1;  // -1 where the headers state none
  std::int64_t rate = 0;      // 0 then
};

// The samples and rate `length`, read by read_audio_length from a file of
// a kind that states them, says the file plays: none unless its length was
// found, nor for a chain of Ogg streams, whose last page tells nothing of
// the whole.
StatedLength stated_length(const AudioLength& length);

// Adds a part read from the file to those read before, joined with the
// parts it touches, so that every run of bytes read is one part.
void add_file_part(FileParts* file, std::int64_t offset, std::string bytes);

// Reads `size` bytes at `offset` of the file into *bytes; false when they
// cannot be read.
using PartReader = std::function<bool(std::int64_t offset, std::int64_t size, std::string* bytes)>;

// The length of a file of file_size bytes whose parts `read` reads, each
// as the reader asks for it; kNotAudio when a part cannot be read.
AudioLength read_audio_length(AudioKind kind, std::int64_t file_size, const PartReader& read);

// Whether a Musepack file of file_size bytes, whose parts `read` reads,
// opens after an ID3v2 tag, if one leads, as SV7 ("MP+") or SV8 ("MPCK")
// does, where TagLib starts to read its stream: without either, TagLib
// reads any bytes as SV4 to SV6, which no decoder of a side plays.
bool starts_musepack_stream(std::int64_t file_size, const PartReader& read);

}  // namespace reelcalc
