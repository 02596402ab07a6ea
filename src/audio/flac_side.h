// A side's FLAC file, from the frames libFLAC makes to the bytes of the
// file, free of any decoder and of the system, so that reelcalc-render
// and the page write the same bytes. Each piece of a song is encoded on
// its own (on any core) into memory; the side's writer puts the pieces in
// order with the pauses between them. FLAC frames are independent of each
// other, so the frames are encoded apart and the writer only renumbers
// them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace reelcalc {

// The FLAC encoder's level: libFLAC's fastest but one, whose adaptive
// mid-side stereo costs next to nothing.
constexpr unsigned kFlacLevel = 1;

// The samples of a FLAC frame (the last of a song's shorter).
constexpr unsigned kFlacBlockSize = 4096;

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

class PieceEncoder {
 public:
  virtual ~PieceEncoder() = default;
  // frames stereo frames of integers in the side's bits, interleaved.
  virtual bool add(const std::int32_t* samples, std::size_t frames, std::string* error) = 0;
  virtual bool finish(std::string* error) = 0;
};

// A FLAC encoder into *piece, at rate and bits (16 or 24). FLAC frames are
// independent of each other, and a piece that starts on a frame of its
// song's (a whole number of piece_frames in) is encoded into the frames
// the whole song would be. Null with the reason where libFLAC cannot start.
std::unique_ptr<PieceEncoder> make_flac_piece_encoder(int rate, int bits, EncodedPiece* piece,
                                                      std::string* error);

// Numbers a FLAC piece's frames from first_sample in the side: each
// header's coded number and the checksums made again, so that the side's
// writer has only to write them. False with the reason for a frame that
// does not read.
bool number_flac_piece(EncodedPiece* piece, std::int64_t first_sample, std::string* error);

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

// The tracks of a side at rate: the level tone of `tone` samples, where
// there is one, a track of its own from the start; then each song from its
// first sample in the side, the first with the lead-in after the tone as
// its pregap.
std::vector<FlacTrackMark> flac_track_marks(std::int64_t tone, std::int64_t lead_in,
                                            const std::vector<std::int64_t>& song_starts,
                                            std::int64_t rate);

// What a FLAC side says of itself: Vorbis comments (TITLE, ENCODER) and,
// for up to 99 tracks, a CUESHEET of `tracks` tracks, filled in at the end.
struct FlacLabels {
  std::string title;
  std::string encoder;
  std::size_t tracks = 0;
};

// The side's FLAC stream after its header, as bytes: a stream of variable
// block sizes, each frame numbered by its first sample, the pauses as
// frames of digital silence. Its header (header()) has the same size
// whatever the side holds, so that its place is kept at the file's start
// and it is written there once the side is done: STREAMINFO with the
// sample count and no MD5 (none can be made from frames encoded apart),
// and, with labels, the comments and the CUESHEET of the marks.
class FlacSideWriter {
 public:
  FlacSideWriter(int rate, int bits, const FlacLabels* labels);

  // "fLaC" and the metadata blocks, as they stand: without marks, the
  // CUESHEET's room kept as zeros.
  std::string header(const std::vector<FlacTrackMark>* marks) const;

  // frames of digital silence, into pending().
  bool silence(std::int64_t frames, std::string* error);

  // A FLAC piece at the side's current end: numbered there (in *copy,
  // where it is not yet) and counted; *placed is the piece to write after
  // pending(). False with the reason for frames that do not hold the
  // piece's samples.
  bool place(const EncodedPiece& piece, EncodedPiece* copy, const EncodedPiece** placed,
             std::string* error);

  // The bytes made and not yet written; the caller clears what it took.
  std::vector<std::uint8_t>& pending() { return pending_; }

  std::int64_t samples() const { return position_; }

 private:
  std::size_t cue_tracks() const;
  std::string comment_block() const;
  std::size_t cuesheet_bytes(std::size_t indexes) const;
  std::string cue_and_padding(const std::vector<FlacTrackMark>& marks) const;
  std::string stream_info() const;
  void silent_frame(unsigned samples);

  int rate_;
  int bits_;
  FlacLabels labels_;
  bool labelled_;
  std::size_t reserved_ = 0;
  std::int64_t position_ = 0;
  unsigned min_block_ = ~0u;
  std::uint32_t min_frame_ = ~0u, max_frame_ = 0;
  std::vector<std::uint8_t> pending_;
};

// A side's FLAC made as its samples come, in order, as the page makes it:
// each song (or the tone) cut into pieces of piece_frames from its start,
// each encoded and placed as reelcalc-render's writer places them, so
// that the bytes are the program's.
class FlacSideStream {
 public:
  FlacSideStream(int rate, int bits, const FlacLabels* labels);
  ~FlacSideStream();

  // The samples of the song being written, frames of them interleaved.
  bool add(const std::int32_t* samples, std::size_t frames, std::string* error);
  // The song being written ends: the next samples start a song of their own.
  bool cut(std::string* error);
  // A pause (or the lead-in) of frames of silence, after the song before.
  bool silence(std::int64_t frames, std::string* error);

  // The bytes made and not yet taken, after header()'s place.
  std::vector<std::uint8_t>& pending() { return writer_.pending(); }
  // The file's start, to write at its place: as it stands until finish.
  std::string header(const std::vector<FlacTrackMark>* marks) const {
    return writer_.header(marks);
  }
  // Ends the last song; what is left is in pending().
  bool finish(std::string* error) { return cut(error); }

  std::int64_t samples() const { return writer_.samples() + (piece_ ? piece_->samples : 0); }

 private:
  bool end_piece(std::string* error);

  int rate_;
  int bits_;
  FlacSideWriter writer_;
  std::unique_ptr<EncodedPiece> piece_;
  std::unique_ptr<PieceEncoder> encoder_;
};

// The frame header's coded number ("UTF-8" of up to 36 bits) of value.
std::string flac_coded_number(std::uint64_t value);

}  // namespace reelcalc
