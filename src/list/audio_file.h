// reelcalc-list: song lists made from audio files, playlists and CUE
// sheets. The only part of the project that links TagLib.
//
// The one door to the audio library: a path in, its tags and length out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace reelcalc {

struct AudioFile {
  std::string title;   // the title tag, UTF-8, as the file holds it ("" when absent)
  std::string artist;  // the artist tag, likewise
  std::string album;   // the album tag, likewise
  // The playing time in milliseconds, rounded up; 0 when the file tells none.
  std::int64_t length_ms = 0;
  // The exact length in samples at sample_rate a second, where it can be
  // had: from the headers of PCM, FLAC, WavPack, APE, Musepack and TTA,
  // from the granule positions of Ogg streams (Vorbis, Opus at 48 kHz,
  // Speex, FLAC), from the MPEG frames the decoder counts, and from an
  // M4A file's sample tables; 0 for the others. Where the encoder recorded
  // its delay and padding (a LAME tag, iTunSMPB), it is the longer of the
  // played and the untrimmed length, since players differ.
  std::int64_t sample_frames = 0;
  std::int64_t sample_rate = 0;
};

// Reads the tags and the playing time of the audio file at path, from its
// headers, without decoding: an MPEG file without a frame count in its
// header has its frames counted. Returns false with the reason in *error
// when the file cannot be read as audio or gives no exact playing time.
bool read_audio_file(const std::string& path, AudioFile* file, std::string* error);

// True when the name ends in an extension of a format the audio library
// reads (".flac", ".MP3", ...): how a folder's audio files are told from
// its other files.
bool has_audio_extension(std::string_view name);

}  // namespace reelcalc
