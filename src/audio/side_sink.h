// The side's file, FLAC or WAV, written in two steps: each song is encoded
// on its own (by the worker that decoded it) into a spool, and the side's
// writer puts the spools in order with the pauses between them. FLAC
// frames are independent of each other, so the songs' frames are encoded
// on all the cores and the writer only renumbers them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace reelcalc {

enum class SideFormat { kFlac, kWav };

// The FLAC encoder's level: libFLAC's fastest but one, whose adaptive
// mid-side stereo costs next to nothing.
constexpr unsigned kFlacLevel = 1;

// One song's samples as its spool holds them: PCM for WAV; for FLAC, the
// frames libFLAC made, each as long as frame_bytes says.
struct SpooledSong {
  int fd = -1;
  std::int64_t samples = 0;
  std::vector<std::uint32_t> frame_bytes;
};

class SongEncoder {
 public:
  virtual ~SongEncoder() = default;
  // frames stereo frames of integers in the side's bits, interleaved.
  virtual bool add(const std::int32_t* samples, std::size_t frames, std::string* error) = 0;
  virtual bool finish(std::string* error) = 0;
};

// An encoder of one song into song->fd, for a side of `format` at rate and
// bits (16 or 24).
std::unique_ptr<SongEncoder> make_song_encoder(SideFormat format, int rate, int bits,
                                               SpooledSong* song, std::string* error);

class SideSink {
 public:
  virtual ~SideSink() = default;
  // frames of digital silence.
  virtual bool silence(std::int64_t frames, std::string* error) = 0;
  // A song's spool, at the side's current end.
  virtual bool song(const SpooledSong& song, std::string* error) = 0;
  // Completes the file's headers; false with the reason (a full disk).
  virtual bool finish(std::string* error) = 0;
};

// The writer of a side into fd, which the caller opened and closes. FLAC
// is a stream of variable block sizes, each frame numbered by its first
// sample; its STREAMINFO holds the sample count and no MD5 (none can be
// made from frames encoded apart). WAV is PCM, its sizes filled in by
// finish.
std::unique_ptr<SideSink> make_side_sink(SideFormat format, int fd, int rate, int bits,
                                         std::string* error);

// FLAC's checksums: CRC-8 (x^8 + x^2 + x + 1) of a frame's header and
// CRC-16 (x^16 + x^15 + x^2 + 1) of the whole frame, from 0.
std::uint8_t flac_crc8(const std::uint8_t* bytes, std::size_t size);
std::uint16_t flac_crc16(const std::uint8_t* bytes, std::size_t size);

// The frame header's coded number ("UTF-8" of up to 36 bits) of value.
std::string flac_coded_number(std::uint64_t value);

}  // namespace reelcalc
