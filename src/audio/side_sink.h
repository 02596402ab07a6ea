// The side's file, FLAC or WAV, written in two steps: each piece of a song
// is encoded on its own (on any core) into memory, and the side's writer
// puts the pieces in order with the pauses between them, into the file.
// The FLAC stream itself, its frames and its header, is audio/flac_side's,
// which the page's module compiles too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/flac_side.h"
#include "port/env.h"

namespace reelcalc {

enum class SideFormat { kFlac, kWav };

// An encoder into *piece, for a side of `format` at rate and bits (16 or
// 24). FLAC frames are independent of each other, and a piece that starts
// on a frame of its song's (a whole number of piece_frames in) is
// encoded into the frames the whole song would be.
std::unique_ptr<PieceEncoder> make_piece_encoder(SideFormat format, int rate, int bits,
                                                 EncodedPiece* piece, std::string* error);

class SideSink {
 public:
  virtual ~SideSink() = default;
  // frames of digital silence.
  virtual bool silence(std::int64_t frames, std::string* error) = 0;
  // A piece, at the side's current end.
  virtual bool piece(const EncodedPiece& piece, std::string* error) = 0;
  // Whether a piece written may be written again in its place (PCM: the
  // same size whatever its samples).
  virtual bool rewritable() const { return false; }
  // The piece again, over the one written from `frame` on.
  virtual bool rewrite(std::int64_t, const EncodedPiece&, std::string* error) {
    *error = "the side's file cannot be written again in place";
    return false;
  }
  // Completes the file's headers, with the tracks' marks where the file
  // holds them; false with the reason (a full disk).
  virtual bool finish(const std::vector<FlacTrackMark>& marks, std::string* error) = 0;
};

// The writer of a side into the file open on handle in env, which the
// caller opened and closes. FLAC is FlacSideWriter's stream, its header
// written at its place by finish, with the labels, where given; WAV is
// PCM, its sizes filled in by finish.
std::unique_ptr<SideSink> make_side_sink(SideFormat format, Env& env, int handle, int rate,
                                         int bits, const FlacLabels* labels, std::string* error);

}  // namespace reelcalc
