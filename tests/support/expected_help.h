// What reelcalc --help prints, for the tests of whole runs.
#pragma once

namespace reelcalc_test {

// The adjacent literals join into one string, so line breaks come only from the written \n: a
// piece added without one would run into the next. The text opens with an empty line and ends with
// a single newline. Being inline, the array can be included by several test sources of one binary
// and stay one object; its sizeof counts the closing NUL, one more than the text's length.
inline constexpr char kHelp[] =
    "\nThe correct sytnax for this program is:\n"
    "\nreelcalc input_filename [/s] [/o=output_filename]\n"
    "\n"
    "The options follow the song list, in any order:\n"
    "  /s                  the short form: song numbers instead of titles\n"
    "  /o=output_filename  write the report to that file\n"
    "  --best=N            only the N combinations that fill the tape best\n"
    "  --count             only how many combinations lie in the window\n"
    "  --gap=S             S seconds of pause between two songs (0 to 3600)\n"
    "  --sides             plan both sides of the tape at once\n"
    "  --playlists=PREFIX  with --best=N up to 99: PREFIX-k.m3u8 for block k\n"
    "  -                   as input_filename: read the list from standard input\n"
    "  --help, -h, /?      show this help; --version shows the version\n"
    "\n"
    "Exit status:\n"
    "  0  the report was written in full (or the help or the version)\n"
    "  1  a failure: no list, a bad option, a refused or failed write\n";

}  // namespace reelcalc_test
