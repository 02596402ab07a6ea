// FLAC's checksums: CRC-8 (x^8 + x^2 + x + 1) of a frame's header and
// CRC-16 (x^16 + x^15 + x^2 + 1) of the whole frame, each from 0 with no
// final step. The walk of a FLAC file's frames checks them and the side's
// FLAC writer makes them, by these same rules.
#ifndef REELCALC_MEDIA_FLAC_CRC_H
#define REELCALC_MEDIA_FLAC_CRC_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace reelcalc {

inline constexpr std::array<std::uint16_t, 256> kFlacCrc16Table = [] {
  std::array<std::uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
    for (int b = 0; b < 8; ++b)
      crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
    t[i] = crc;
  }
  return t;
}();

std::uint8_t flac_crc8(const std::uint8_t* bytes, std::size_t size);

// The CRC-16 of the bytes so far (crc) and one more.
inline std::uint16_t flac_crc16_add(std::uint16_t crc, std::uint8_t byte) {
  return static_cast<std::uint16_t>((crc << 8) ^ kFlacCrc16Table[(crc >> 8) ^ byte]);
}

std::uint16_t flac_crc16(const std::uint8_t* bytes, std::size_t size);

// The CRC-16 of bytes A then B from the CRC-16 of each and B's size.
std::uint16_t flac_crc16_joined(std::uint16_t a, std::uint16_t b, std::uint64_t b_size);

}  // namespace reelcalc

#endif  // REELCALC_MEDIA_FLAC_CRC_H
