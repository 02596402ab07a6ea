// The run sequence: the command line, the streams, and the order of a run.
#pragma once

#include "core/request.h"

namespace reelcalc {

// Runs the program on its argument vector, writing to the standard streams
// and the report file it names. Returns the exit status.
//
//   reelcalc input_filename [/s] [/o=output_filename]
//
// The first argument is the song list. Every later argument may be "/s"
// (any case: the short report form) or contain "/o=" (any case: the report
// file, named by the text after the first '='; the last one decides).
// `method` picks the combination search (the plain walk is for comparisons).
int run_reelcalc(int argc, char** argv, SearchMethod method = SearchMethod::kFast);

}  // namespace reelcalc
