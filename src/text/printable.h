// Text from outside (a path, a playlist line, a title) as a message may
// show it on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace reelcalc {

// text with everything a terminal could take for a command written out:
// control characters as a backslash and three octal digits ("\033" for
// ESC, "\012" for a line feed), the C1 controls of UTF-8 as "\u0080" to
// "\u009f", every byte that is not part of valid UTF-8 as "\x" and two hex
// digits ("\x9b"), and a backslash as two, so that the escapes stay
// unambiguous. Every other character, UTF-8 included, is kept.
std::string printable_for_terminal(std::string_view text);

}  // namespace reelcalc
