// FLAC's checksums, which the walk of a FLAC file's frames checks and the
// side's FLAC writer makes.
#include "media/flac_crc.h"

#include <gtest/gtest.h>

#include <string>

namespace reelcalc {
namespace {

TEST(FlacCrc, Checksums) {
  const std::string check = "123456789";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(check.data());
  // The published check values of CRC-8 (polynomial 0x07) and of
  // CRC-16/BUYPASS (0x8005), both from 0 and unreflected, as FLAC's.
  EXPECT_EQ(flac_crc8(bytes, check.size()), 0xF4);
  EXPECT_EQ(flac_crc16(bytes, check.size()), 0xFEE8);
  EXPECT_EQ(flac_crc16(bytes, 0), 0);
}

// The CRC of two runs of bytes joined, from each run's CRC: what the
// writer uses to renumber a frame without reading its body again.
TEST(FlacCrc, ChecksumsJoined) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7 + i / 13);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t cut :
       {std::size_t{0}, std::size_t{1}, std::size_t{9}, std::size_t{4999}, std::size_t{5000}}) {
    EXPECT_EQ(
        flac_crc16_joined(flac_crc16(data, cut), flac_crc16(data + cut, 5000 - cut), 5000 - cut),
        flac_crc16(data, 5000))
        << cut;
  }
}

}  // namespace
}  // namespace reelcalc
