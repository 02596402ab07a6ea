// The side's file, FLAC or WAV, written in two steps: each piece of a song
// is encoded on its own (on any core) into memory, and the side's writer
// puts the pieces in order with the pauses between them. FLAC frames are
// independent of each other, so the frames are encoded on all the cores
// and the writer only renumbers them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "port/env.h"

namespace reelcalc {

enum class SideFormat { kFlac, kWav };

// The FLAC encoder's level: libFLAC's fastest but one, whose adaptive
// mid-side stereo costs next to nothing.
constexpr unsigned kFlacLevel = 1;

// A piece of a song (or of the tone) encoded on its own, in memory: PCM
// for WAV; for FLAC, the frames libFLAC made, each as long as frame_bytes
// says. Pieces are encoded on all the cores and joined in order.
struct EncodedPiece {
  std::int64_t samples = 0;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> frame_bytes;
  // Each frame's CRC-16 of what follows its header up to its own CRC, so
  // that the writer, which renumbers it, need not read it all again.
  std::vector<std::uint16_t> body_crcs;
  // FLAC: where in the side its frames are numbered from; -1 while they
  // are numbered as libFLAC made them, from the piece's start.
  std::int64_t numbered_from = -1;
};

// Numbers a FLAC piece's frames from first_sample in the side: each
// header's coded number and the checksums made again, so that the side's
// writer has only to write them. False with the reason for a frame that
// does not read.
bool number_flac_piece(EncodedPiece* piece, std::int64_t first_sample, std::string* error);

class PieceEncoder {
 public:
  virtual ~PieceEncoder() = default;
  // frames stereo frames of integers in the side's bits, interleaved.
  virtual bool add(const std::int32_t* samples, std::size_t frames, std::string* error) = 0;
  virtual bool finish(std::string* error) = 0;
};

// An encoder into *piece, for a side of `format` at rate and bits (16 or
// 24). FLAC frames are independent of each other, and a piece that starts
// on a frame of its song's (a whole number of kPieceBlocks blocks in) is
// encoded into the frames the whole song would be.
std::unique_ptr<PieceEncoder> make_piece_encoder(SideFormat format, int rate, int bits,
                                                 EncodedPiece* piece, std::string* error);

// The samples of a FLAC frame (the last of a song's shorter).
constexpr unsigned kFlacBlockSize = 4096;

// Frames in a piece of a song at rate: a whole number of FLAC blocks, and
// of the blocks libFLAC's adaptive stereo decides on together, so that the
// piece's frames are the ones the whole song's encoding would make.
std::int64_t piece_frames(int rate);

// Where each track of the side starts, for the FLAC file's own CUESHEET:
// its INDEX 01 and, where it has one, its INDEX 00 (pregap; -1: none), in
// CUE frames.
struct FlacTrackMark {
  std::int64_t pregap_frame = -1;
  std::int64_t start_frame = 0;
};

// What a FLAC side says of itself: Vorbis comments (TITLE, ENCODER) and,
// for up to 99 tracks, a CUESHEET of `tracks` tracks, filled in by finish.
struct FlacLabels {
  std::string title;
  std::string encoder;
  std::size_t tracks = 0;
};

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
// caller opened and closes. FLAC
// is a stream of variable block sizes, each frame numbered by its first
// sample; its STREAMINFO holds the sample count and no MD5 (none can be
// made from frames encoded apart), and labels, where given, its comments
// and CUESHEET. WAV is PCM, its sizes filled in by finish.
std::unique_ptr<SideSink> make_side_sink(SideFormat format, Env& env, int handle, int rate,
                                         int bits, const FlacLabels* labels, std::string* error);

// FLAC's checksums: CRC-8 (x^8 + x^2 + x + 1) of a frame's header and
// CRC-16 (x^16 + x^15 + x^2 + 1) of the whole frame, from 0.
std::uint8_t flac_crc8(const std::uint8_t* bytes, std::size_t size);
std::uint16_t flac_crc16(const std::uint8_t* bytes, std::size_t size);

// The CRC-16 of bytes A then B from the CRC-16 of each and B's size.
std::uint16_t flac_crc16_joined(std::uint16_t a, std::uint16_t b, std::uint64_t b_size);

// The frame header's coded number ("UTF-8" of up to 36 bits) of value.
std::string flac_coded_number(std::uint64_t value);

}  // namespace reelcalc
