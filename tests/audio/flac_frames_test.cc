// The pieces of a FLAC frame the side's writer makes itself: its
// checksums and its coded sample number (the files themselves are read
// back by libFLAC's decoder in the render tests).
#include <gtest/gtest.h>

#include <string>

#include "audio/side_sink.h"

namespace reelcalc {
namespace {

TEST(FlacFrames, Checksums) {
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
TEST(FlacFrames, ChecksumsJoined) {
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

TEST(FlacFrames, CodedNumbers) {
  const struct {
    std::uint64_t value;
    std::string bytes;
  } cases[] = {
      {0, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {117394200, "\xFC\x86\xBF\xB4\xAC\x98"},  // 45 minutes at 44.1 kHz
      {(std::uint64_t{1} << 36) - 1, "\xFE\xBF\xBF\xBF\xBF\xBF\xBF"},
  };
  for (const auto& c : cases) EXPECT_EQ(flac_coded_number(c.value), c.bytes) << c.value;
}

}  // namespace
}  // namespace reelcalc
