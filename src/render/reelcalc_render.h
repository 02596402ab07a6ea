// reelcalc-render: the side playlists of a plan, each rendered into one
// audio file with its cue sheet.
#pragma once

#include <string>
#include <vector>

#include "port/env.h"

namespace reelcalc {

// Runs the program over env with args (argv[1] onwards); returns the exit
// status. output_open is false where the program was started with its
// standard output closed.
int run_reelcalc_render(Env& env, const std::vector<std::string>& args, bool output_open = true);

}  // namespace reelcalc
