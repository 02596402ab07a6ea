// Where a rendered side's samples go: a FLAC or WAV file, written through a
// file descriptor that the caller opened and closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace reelcalc {

enum class SideFormat { kFlac, kWav };

// The FLAC encoder's level: the fastest of libFLAC's, whose files are a few
// per cent larger than its default's and take a fraction of the time.
constexpr unsigned kFlacLevel = 0;

class SideSink {
 public:
  virtual ~SideSink() = default;
  // frames stereo frames of integers in the sink's bits, interleaved.
  virtual bool write(const std::int32_t* samples, std::size_t frames, std::string* error) = 0;
  // Completes the file's headers; false with the reason (a full disk).
  virtual bool finish(std::string* error) = 0;
};

// A sink for stereo at rate samples a second, bits 16 or 24. FLAC records
// the MD5 of the samples and their count; WAV is PCM, its sizes filled in
// by finish.
std::unique_ptr<SideSink> make_side_sink(SideFormat format, int fd, int rate, int bits,
                                         std::string* error);

}  // namespace reelcalc
