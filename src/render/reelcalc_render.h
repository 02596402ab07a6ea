// reelcalc-render: the side playlists of a plan, each rendered into one
// audio file with its cue sheet.
#pragma once

#include <string>
#include <vector>

namespace reelcalc {

// Runs the program with args (argv[1] onwards); returns the exit status.
int run_reelcalc_render(const std::vector<std::string>& args);

}  // namespace reelcalc
