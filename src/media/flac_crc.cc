#include "media/flac_crc.h"

namespace reelcalc {

std::uint8_t flac_crc8(const std::uint8_t* bytes, std::size_t size) {
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int b = 0; b < 8; ++b)
      crc = static_cast<std::uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

std::uint16_t flac_crc16(const std::uint8_t* bytes, std::size_t size) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) crc = flac_crc16_add(crc, bytes[i]);
  return crc;
}

std::uint16_t flac_crc16_joined(std::uint16_t a, std::uint16_t b, std::uint64_t b_size) {
  // The CRC has no start value and no final step, so a's part is a times
  // x^(8 b_size) modulo the polynomial, added to b's.
  auto times = [](std::uint16_t x, std::uint16_t y) {
    std::uint16_t out = 0;
    for (int i = 15; i >= 0; --i) {
      out = static_cast<std::uint16_t>(out & 0x8000 ? (out << 1) ^ 0x8005 : out << 1);
      if ((y >> i) & 1) out ^= x;
    }
    return out;
  };
  std::uint16_t power = 1, base = 0x100;  // x^0, x^8
  for (; b_size != 0; b_size >>= 1) {
    if (b_size & 1) power = times(power, base);
    base = times(base, base);
  }
  return static_cast<std::uint16_t>(times(a, power) ^ b);
}

}  // namespace reelcalc
