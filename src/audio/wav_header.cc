/*
 * Builds the header field by field in a string, each number appended low byte first whatever the
 * host's byte order.
 */
#include "audio/wav_header.h"

namespace reelcalc {

namespace {

void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

std::string wav_header(std::uint64_t data_bytes, int rate, int bytes_per_sample) {
  // One stereo frame: 4 bytes for 16-bit samples, so 44100 Hz gives 176400 bytes a second below.
  const std::uint32_t block = static_cast<std::uint32_t>(2 * bytes_per_sample);
  std::string header = "RIFF";
  // The RIFF size leaves out its own tag and size field: 44 header bytes less 8.
  put32(header, static_cast<std::uint32_t>(36 + data_bytes));
  header += "WAVEfmt ";
  put32(header, 16);
  put16(header, 1);  // PCM
  put16(header, 2);
  put32(header, static_cast<std::uint32_t>(rate));
  put32(header, static_cast<std::uint32_t>(rate) * block);
  put16(header, block);
  put16(header, static_cast<std::uint32_t>(bytes_per_sample * 8));
  header += "data";
  put32(header, static_cast<std::uint32_t>(data_bytes));
  return header;
}

}  // namespace reelcalc
