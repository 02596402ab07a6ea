// reelcalc-list: the command line and the run sequence of the program that
// writes a song list from audio files, folders, playlists and CUE sheets.
#pragma once

#include <string>
#include <vector>

#include "list/input_walk.h"
#include "port/env.h"

namespace reelcalc {

// Runs reelcalc-list on its argument vector, writing the list and its song
// sources to standard output or the file of -o, messages to standard
// error. Returns the exit status: 0 when every input gave its songs and the
// list was written in full, else 1.
//
//   reelcalc-list [--stop=N] [--tape=NAME] [--min=TIME] [--max=TIME]
//                 [--require=TEXT]... [-o FILE | --output=FILE]
//                 [--sources | --no-sources] INPUT...
int run_reelcalc_list(int argc, char** argv);

// The same run on `args` (those after the program's name) over any
// environment, the audio files read by `read_audio`; run_reelcalc_list
// runs it over the system with the audio library's reader.
int run_list(const std::vector<std::string>& args, Env& env, const AudioReader& read_audio);

}  // namespace reelcalc
