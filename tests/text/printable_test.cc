// Names and playlist lines as a message shows them on a terminal.
#include "text/printable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace reelcalc {
namespace {

TEST(PrintableForTerminal, EscapesWhatATerminalWouldActOn) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"music/01 Open Road.flac", "music/01 Open Road.flac"},
      {"Caf\xC3\xA9 \xE2\x99\xAB \xF0\x9F\x8E\xB5", "Caf\xC3\xA9 \xE2\x99\xAB \xF0\x9F\x8E\xB5"},
      // ESC sequences that would colour, clear or retitle the terminal.
      {"\x1b[31mred\x1b[0m.mp3", "\\033[31mred\\033[0m.mp3"},
      {"\x1b]0;title\x07", "\\033]0;title\\007"},
      {"tab\there\nline\rend", "tab\\011here\\012line\\015end"},
      {std::string("nul\0byte", 8), "nul\\000byte"},
      {"del\x7f", "del\\177"},
      // A lone CSI byte of an 8-bit terminal is no UTF-8.
      {"\x9b"
       "2J",
       "\\x9b2J"},
      // The same control as a UTF-8 character (U+009B), and the C1 range's ends.
      {"\xC2\x9b"
       "2J \xC2\x80 \xC2\x9f \xC2\xA0",
       "\\u009b2J \\u0080 \\u009f \xC2\xA0"},
      // Latin-1 names, a sequence cut short, overlong forms, a surrogate, past U+10FFFF.
      {"caf\xE9.flac", "caf\\xe9.flac"},
      {"end\xC3", "end\\xc3"},
      {"\xE2\x99x", "\\xe2\\x99x"},
      {"\xC0\xAF \xE0\x80\xAF", "\\xc0\\xaf \\xe0\\x80\\xaf"},
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},
      {"\xF4\x90\x80\x80 \xF5\x80", "\\xf4\\x90\\x80\\x80 \\xf5\\x80"},
      // A backslash doubles, so that no name passes for an escape.
      {"a\\033b", "a\\\\033b"},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(printable_for_terminal(text), shown) << testing::PrintToString(text);
  }
}

TEST(ControlsBlanked, EveryControlOneBlank) {
  const std::pair<std::string, std::string> cases[] = {
      {"Open Road", "Open Road"},
      {"Caf\xC3\xA9 \xE2\x99\xAB", "Caf\xC3\xA9 \xE2\x99\xAB"},
      {"a\x1b[2Jb\tc\x7f", "a [2Jb c "},
      // C1 as UTF-8, its ends, and U+00A0 just past them, which stays.
      {"\xC2\x80x\xC2\x9b"
       "2J\xC2\x9f\xC2\xA0",
       " x 2J \xC2\xA0"},
      // Lone bytes 0x80 to 0x9F, as a Latin-1 terminal reads them, and a
      // lone Latin-1 letter, which stays.
      {"\x9b"
       "2J \x85 caf\xE9",
       " 2J   caf\xE9"},
      // Continuation bytes of valid UTF-8 are no controls.
      {"\xE2\x80\x94 \xF0\x9F\x8E\xB5", "\xE2\x80\x94 \xF0\x9F\x8E\xB5"},
  };
  for (const auto& [text, blanked] : cases) {
    EXPECT_EQ(controls_blanked(text), blanked) << testing::PrintToString(text);
  }
  // Against the terminal's escapes, on random bytes: what printable_for_terminal
  // writes out as a control is a blank here, and nothing else changes.
  std::uint32_t state = 7;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int i = 0; i < 12; ++i) {
      state = state * 1103515245u + 12345u;
      const char c = static_cast<char>(state >> 24);
      if (c != '\\') text += c;
    }
    const std::string shown = printable_for_terminal(controls_blanked(text));
    for (const char* escape : {"\\0", "\\1", "\\u00", "\\x8", "\\x9"}) {
      EXPECT_EQ(shown.find(escape), std::string::npos) << testing::PrintToString(text);
    }
  }
}

TEST(ShownName, LongNamesCutAtCharacters) {
  EXPECT_EQ(shown_name("music/a.flac"), "music/a.flac");
  const std::string whole(kShownNameBytes, 'x');
  EXPECT_EQ(shown_name(whole), whole);
  const std::string name = std::string(1000, 'a') + "/" + std::string(1000, 'b') + "/song.flac";
  const std::string shown = shown_name(name);
  EXPECT_EQ(shown, std::string(200, 'a') + "..." + name.substr(name.size() - 100));
  // Never half of a UTF-8 character at either cut.
  std::string accents;
  while (accents.size() < 1000) accents += "\xC3\xA9";
  const std::string cut = shown_name("x" + accents);
  EXPECT_EQ(printable_for_terminal(cut).find("\\x"), std::string::npos);
  EXPECT_LE(cut.size(), kShownNameBytes + 3);
}

}  // namespace
}  // namespace reelcalc
