// The reelcalc program on POSIX: the run sequence (run/run_sequence.h)
// over the system's environment, with the standard streams as its console.
#pragma once

#include "core/request.h"

namespace reelcalc {

// Runs the program on its argument vector, writing to the standard streams
// and the files its options name. Returns the exit status.
//
//   reelcalc input_filename [/s] [/o=output_filename] [--best=N] [--count]
//            [--gap=S] [--sides] [--playlists=PREFIX]
//
// The first argument is the song list ("-": standard input); the options
// after it are read as text/options.h says. `method` picks the combination
// search (the plain walk is for comparisons).
int run_reelcalc(int argc, char** argv, SearchMethod method = SearchMethod::kFast);

}  // namespace reelcalc
