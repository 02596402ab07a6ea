// The ASCII case rules names are shown and compared by.
#include "text/ascii_text.h"

#include <gtest/gtest.h>

#include <string>

namespace reelcalc {
namespace {

TEST(UpperCase, OnlyTheLettersAToZ) {
  EXPECT_EQ(upper_case("out.txt"), "OUT.TXT");
  EXPECT_EQ(upper_case("Side-A_1.Report"), "SIDE-A_1.REPORT");
  EXPECT_EQ(upper_case(""), "");
  // Bytes past ASCII and the signs around the letters stay as they are.
  EXPECT_EQ(upper_case("\xc3\xa9t\xc3\xa9 `{@["), "\xc3\xa9T\xc3\xa9 `{@[");
  EXPECT_EQ(upper_case(std::string("a\0b", 3)), std::string("A\0B", 3));
}

}  // namespace
}  // namespace reelcalc
