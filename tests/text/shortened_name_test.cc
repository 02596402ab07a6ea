// Names cut for messages: short ones whole, long ones to their two ends,
// never inside a UTF-8 character.
#include "text/shortened_name.h"

#include <gtest/gtest.h>

#include <string>

namespace reelcalc {
namespace {

TEST(ShortenedName, LongNamesKeepBothEnds) {
  EXPECT_EQ(shortened_name(""), "");
  const std::string most(kMostShownNameBytes, 'a');
  EXPECT_EQ(shortened_name(most), most);
  // A 10 MB path: its folder's start and its file's name stay.
  const std::string path = "/music/" + std::string(10 << 20, 'x') + "/song.flac";
  const std::string cut = shortened_name(path);
  EXPECT_LE(cut.size(), kMostShownNameBytes + 64);
  EXPECT_EQ(cut.substr(0, 8), "/music/x");
  EXPECT_EQ(cut.substr(cut.size() - 10), "/song.flac");
  EXPECT_NE(cut.find("[... " + std::to_string(path.size() - 1000) + " bytes left out ...]"),
            std::string::npos)
      << cut.substr(0, 600);
}

TEST(ShortenedName, CutsBetweenCharacters) {
  // "é" is two bytes: at every offset the parts kept stay valid UTF-8.
  for (std::size_t offset = 0; offset < 2; ++offset) {
    std::string name(offset, 'a');
    while (name.size() < 3000) name += "\xC3\xA9";
    const std::string cut = shortened_name(name);
    const std::size_t open = cut.find("[... "), close = cut.find(" ...]");
    ASSERT_NE(open, std::string::npos);
    const std::string head = cut.substr(0, open), tail = cut.substr(close + 5);
    EXPECT_NE(static_cast<unsigned char>(head.back()), 0xC3) << offset;
    EXPECT_NE(static_cast<unsigned char>(tail.front()) & 0xC0, 0x80) << offset;
    EXPECT_GE(head.size(), 499u);
    EXPECT_GE(tail.size(), 500u);
  }
}

}  // namespace
}  // namespace reelcalc
