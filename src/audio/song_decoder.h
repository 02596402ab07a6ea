// The one door to FFmpeg's libraries: a song's audio file decoded, as the
// samples it plays (its gapless data and a CUE track's span honoured), in
// stereo at the side's rate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/length_rules.h"
#include "media/sample_counts.h"
#include "media/song_check.h"
#include "port/env.h"

namespace reelcalc {

// The part of its file a song plays, in CUE frames (1/75 s); a whole file
// has no span, and end_frames < 0 plays to the file's end.
struct SongSpan {
  bool is_track = false;
  std::int64_t start_frames = 0;
  std::int64_t end_frames = -1;
};

class SongDecoder {
 public:
  SongDecoder();
  ~SongDecoder();
  SongDecoder(const SongDecoder&) = delete;
  SongDecoder& operator=(const SongDecoder&) = delete;

  // Opens the audio file at path through env to play `span` of it at
  // out_rate samples a second, reading only from the handle it opened: as
  // a plain file, never waiting on it, and where `checked` names a file
  // (as a run found it when it checked its inputs), only that one. False
  // with the reason when it holds no audio the libraries read, a chain of
  // Ogg streams, or a span that starts past its end.
  bool open(Env& env, const std::string& path, const FileInfo& checked, const SongSpan& span,
            int out_rate, std::string* error);
  // The same on the system's environment, for any file found at path.
  bool open(const std::string& path, const SongSpan& span, int out_rate, std::string* error);

  // Up to `frames` stereo frames, interleaved, into out: the song's samples
  // in order, full scale at +-1. Returns how many; 0 once the song has
  // played; -1 with the reason for a file that cannot be decoded.
  std::int64_t read(float* out, std::int64_t frames, std::string* error);

  // Once the song has played: what it decoded beside what its headers
  // state and what it is listed for (song_damage() says whether it is
  // whole).
  SongCounts counts(std::int64_t listed_seconds) const;

  // True when every sample read is an integer of at most `bits` bits
  // scaled, which that many bits hold exactly: an integer source of no more
  // bits, at the side's rate, in one or two channels.
  bool exact_in(int bits) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace reelcalc
