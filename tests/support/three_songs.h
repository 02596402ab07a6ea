// The three-song list that many tests run, and the texts reelcalc writes
// for it, piece by piece, so that a test can put together any run's bytes.
#pragma once

#include <string>

namespace reelcalc_test {

// Three songs, the third one required, in a window of 6:00 to 7:00:
// subsets 6 (6:45) and 5 (6:10) fit.
inline const std::string kThreeSongs =
    "0\n6:00\n7:00\nMorning\n2:40\nNight Train\n3:15\n*Blue Moon\n3:30\n";

// The first line of every run of it from songs.txt.
inline const std::string kThreeSummary =
    "\nThere are 7 possible permutations of the 3 songs within 'SONGS.TXT'.\n";
inline const std::string kStarNotice =
    "The inputfile 'SONGS.TXT' has at least one song marked with a '*'.\n";
// The head of the report: the required song, the input name (only in a
// report file) and the window.
inline const std::string kStarList =
    "Only those combinations with the following songs will be reported:\n"
    "\t(3)\tBlue Moon\n";
inline const std::string kInputName = "\nInput filename: SONGS.TXT\n";
inline const std::string kThreeLimits = "\nMinimum time: 6:00\nMaximum time: 7:00\n";

inline const std::string kThreeLongBlocks =
    "\n------------------------------\n"
    "Total time of 6:45\tPermutation: 6\t  Combination: 1\n"
    "Song (2) Night Train\n"
    "Song (3) *Blue Moon\n"
    "\n------------------------------\n"
    "Total time of 6:10\tPermutation: 5\t  Combination: 2\n"
    "Song (1) Morning\n"
    "Song (3) *Blue Moon\n";
inline const std::string kThreeShortBlocks =
    "\n------------------------------\n"
    "Total time of 6:45\tPermutation: 6\t  Combination: 1\n"
    "Song sequence: 2 3 "
    "\n------------------------------\n"
    "Total time of 6:10\tPermutation: 5\t  Combination: 2\n"
    "Song sequence: 1 3 ";

// The console line of a run whose report goes to /o=out.txt.
inline const std::string kToFile = "\nWriting valid combinations to the file: OUT.TXT\n";

// The whole run with the report on the console, long form.
inline const std::string kThreeOnConsole =
    kThreeSummary + kStarNotice + kStarList + kThreeLimits + kThreeLongBlocks;
// The report file of /o=out.txt, long form.
inline const std::string kThreeReportFile =
    kStarList + kInputName + kThreeLimits + kThreeLongBlocks;

}  // namespace reelcalc_test
