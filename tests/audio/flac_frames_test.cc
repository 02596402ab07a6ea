// The piece of a FLAC frame the side's writer makes itself: its coded
// sample number (the files themselves are read back by libFLAC's decoder
// in the render tests).
#include <gtest/gtest.h>

#include <string>

#include "audio/side_sink.h"

namespace reelcalc {
namespace {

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
