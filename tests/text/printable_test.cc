// Names and playlist lines as a message shows them on a terminal.
#include "text/printable.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace reelcalc
