// What reelcalc --help prints, for the tests of whole runs.
#pragma once

namespace reelcalc_test {

// Holds the expected help as one string: the compiler joins the adjacent literals with nothing
// between them, so each line must carry its own \n, and the text opens with an empty line and ends
// with a line end. Descriptions start at column 22, two spaces of indent, the longest option at 18
// characters, as /o=output_filename, then two more. Being inline, it can be included by several
// test sources without a duplicate definition; its array size counts the closing null.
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
    "  --in-order          with --sides: every song of side A before side B's\n"
    "  --together=RANGES   keep each range of songs (1-9,10-14) on one side\n"
    "  --albums            keep each album the song sources name on one side\n"
    "  --side-a=LIST       put these songs (1,14 or 3-5) on side A\n"
    "  --side-b=LIST       with --sides: put these songs on side B\n"
    "  -                   as input_filename: read the list from standard input\n"
    "  --help, -h, /?      show this help; --version shows the version\n"
    "\n"
    "Exit status:\n"
    "  0  the report was written in full (or the help or the version)\n"
    "  1  a failure: no list, a bad option, a refused or failed write\n";

}  // namespace reelcalc_test
