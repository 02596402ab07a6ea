// The order of a folder's names, as a file manager shows them.
#include "text/name_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace reelcalc {
namespace {

// Each row is asked in both directions, so a pair that name_before treats as equal fails as surely
// as one in the wrong order.
TEST(NameOrder, PairsInOrder) {
  struct Case {
    const char* first;
    const char* second;
    // Printed when a row fails, so it should name the one rule the pair is there to decide.
    const char* why;
  };
  const Case cases[] = {
      {"track4.flac", "track10.flac", "numbers by value"},
      {"2 Intro.mp3", "10 Outro.mp3", "a leading number"},
      {"disc1-track9", "disc1-track10", "the second number decides"},
      {"disc2-track1", "disc10-track1", "the first number decides"},
      {"a99999999999999999999", "a100000000000000000000", "numbers longer than any integer"},
      {"track02", "track3", "leading zeros count for nothing"},
      {"track0", "track1", "zero"},
      {"apple", "Zebra", "case is folded"},
      {"Apple", "apple", "then byte order: capitals first"},
      {"track01", "track1", "then byte order: the zero first"},
      {"a-b", "a_b", "other characters by their bytes"},
      {"a_b", "aa", "'_' before the letters, whatever their case"},
      {"A_b", "Aa", "... capitals too"},
      {"Song.flac", "Song 2.flac", "a dot before a blank: the stem first"},
      {"Intro.mp3", "Intro (live).mp3", "a dot before a parenthesis"},
      {"a.b.flac", "a.flac", "dots alike, then what follows"},
      {"track9.flac", "track9a.flac", "a dot before a letter"},
      {"abc", "abcd", "a name before its longer forms"},
      {"1", "a", "digits before letters"},
      {" x", "1", "a blank before digits"},
      {"zebra", "\xCE\xA9mega", "letters beyond Latin after z (UTF-8 bytes)"},
      {"\xC3\x84pfel", "apple", "an accented letter with its base letter"},
      {"\xC3\x84pfel", "zz", "... not after z"},
      {"\xC3\xA9t\xC3\xA9", "ez", "... in either case"},
      {"Ecole",
       "\xC3\x89"
       "cole 2",
       "... in the name's place among the others"},
      {"Zoe", "Zo\xC3\xAB", "then byte order: the plain letter first"},
      {"\xC3\x89mile", "\xC3\xA9mile", "then byte order: the capital first"},
      {"\xC3\x86sop", "af", "\xC3\x86 as ae"},
      {"stra\xC3\x9F"
       "e",
       "strat", "\xC3\x9F as ss"},
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "lodzz", "Latin Extended-A: \xC5\x81, \xC5\xBA"},
      {"a\xC3\xA0", "a\xC3\x97", "the multiplication sign is no letter: after them"},
      {"x\xC3\xA0", "x\xC3", "a lone lead byte is a byte, after the letters"},
      {"caf\xC3\xA9 2", "caf\xC3\xA9 10", "numbers after accents by value"},
      {"\xC3\xA9", "\xEF\xBC\xA1", "code point order: U+00E9 before U+FF21"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(name_before(c.first, c.second)) << c.why << ": " << c.first << " < " << c.second;
    // The reverse must be false, not just different from a sort's point of view: two names that
    // are each before the other would break std::sort.
    EXPECT_FALSE(name_before(c.second, c.first)) << c.why << ": " << c.second << " < " << c.first;
  }
  // No name comes before itself, the empty one included; a comparison that answered like "<="
  // would fail here.
  for (const char* name : {"", "a", "track10", "A.flac"})
    EXPECT_FALSE(name_before(name, name)) << name;
}

// Here the rules have to work together on one list. "01 a.mp3" precedes "1 b.mp3" because both
// numbers are 1 and the letters then decide, and "Track 3.flac" precedes "track1.flac" because a
// blank sorts before a digit.
TEST(NameOrder, AFolderOfNames) {
  std::vector<std::string> names = {
      "track10.flac",      "Track 3.flac", "track2.flac", "track1.flac", "Bonus.flac",
      "bonus 2.flac",      "bonus.flac",   "01 a.mp3",    "1 b.mp3",     "10 c.mp3",
      "\xC3\x84pfel.flac", "apple.flac",   "zz.flac",
  };
  // name_before is handed over as the comparison itself. No two names here are the same text, so a
  // total order leaves just one possible result, although std::sort is not stable.
  std::sort(names.begin(), names.end(), name_before);
  EXPECT_EQ(names, (std::vector<std::string>{"01 a.mp3", "1 b.mp3", "10 c.mp3", "\xC3\x84pfel.flac",
                                             "apple.flac", "Bonus.flac", "bonus.flac",
                                             "bonus 2.flac", "Track 3.flac", "track1.flac",
                                             "track2.flac", "track10.flac", "zz.flac"}));
}

// std::sort needs a strict weak order, else it may read past the names;
// byte order as the last word makes it a total one. Checked on names built
// of the characters the rules treat apart.
TEST(NameOrder, TotalOrderOnGeneratedNames) {
  // Pieces, not single characters: "0" and "00" make numbers of equal value but different
  // spelling, and the last piece is a lead byte that is valid UTF-8 only if a continuation byte
  // follows.
  const std::string alphabet[] = {"a", "A", "b", "0",        "00",       "1",        "9", "10",
                                  ".", " ", "_", "\xC3\xA9", "\xC3\x89", "\xC3\x9F", "s", "\xC3"};
  // The fixed seed gives the same names on each run, so a failure can be repeated. The generator
  // is used without a distribution, since the standard fixes its raw output but not what
  // distributions make of it.
  std::mt19937 random(4);
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    std::string name;
    // Zero to four pieces; zero gives the empty name, which must take its place in the order too.
    for (int length = random() % 5; length > 0; --length)
      name += alphabet[random() % std::size(alphabet)];
    names.push_back(name);
  }
  // All ordered pairs are tried, and for those in order all third names: at most 300 * 299 / 2 =
  // 44850 pairs times 300 names. A longer list of names makes this grow with the cube.
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      // The same text can turn up twice, for instance "1" then "0" against the piece "10". Neither
      // copy is before the other, so such a pair has to be left out.
      if (a != b) {
        // Exactly one direction holds for two different texts, which is what makes the order
        // total.
        EXPECT_NE(name_before(a, b), name_before(b, a)) << a << " | " << b;
      }
      if (!name_before(a, b)) continue;
      for (const std::string& c : names) {
        if (name_before(b, c)) {
          // Transitivity: a before b and b before c must give a before c. The ASSERT ends the test
          // at the first broken triple instead of printing perhaps thousands.
          ASSERT_TRUE(name_before(a, c)) << a << " | " << b << " | " << c;
        }
      }
    }
  }
}

}  // namespace
}  // namespace reelcalc
