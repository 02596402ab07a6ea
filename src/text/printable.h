// Text from outside (a path, a playlist line, a title) as a message may
// show it on a terminal.
#pragma once

#include <cstddef>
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

// text with every control character a blank, as a line of a list or a
// playlist holds a title: the C0 controls and DEL, the C1 controls U+0080
// to U+009F, and a byte from 0x80 to 0x9F that is not part of valid UTF-8
// (a terminal reading Latin-1 takes 0x9B for CSI). Each becomes one blank.
std::string controls_blanked(std::string_view text);

// The most bytes of a name a message shows.
constexpr std::size_t kShownNameBytes = 300;

// A name (a path, a playlist line) as a message shows it: whole up to
// kShownNameBytes, else its start and its end around "...", cut between
// UTF-8 characters. Only cut: the message is made printable as a whole.
std::string shown_name(std::string_view name);

}  // namespace reelcalc
