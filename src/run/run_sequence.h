// The run of the reelcalc program, written once, in its steps (see
// run/step_status.h): read the options, open the input, check the outputs,
// read the list, prepare the outputs, answer (ahead, where playlists
// follow), create the reports, write the report, write the playlists; every
// guard comes before any file is created. The command line runs it over
// the system (port/posix_env.h), the page over its in-memory folder; each
// lends its own streams.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/count_progress.h"
#include "core/request.h"
#include "port/env.h"
#include "text/output.h"

namespace reelcalc {

// What a front-end lends a run besides its environment.
class RunStreams {
 public:
  virtual ~RunStreams() = default;
  // Standard output.
  virtual Output& console() = 0;
  // Writes one message, a whole line as error_line() makes it, to
  // standard error.
  virtual void error(std::string_view line) = 0;
  // The Output that writes the report file created as `handle`; the front-end
  // keeps it until the run ends, and the run flushes it and closes the
  // handle.
  virtual Output& report_file(int handle) = 0;
  // Who is told how far a long count has come (null: nobody), and the end
  // of the count.
  virtual CountProgress* progress() { return nullptr; }
  virtual void progress_done() {}
};

struct RunFacts {
  std::string_view version;  // as --version shows it
  SearchMethod method = SearchMethod::kFast;
  // Whether the audio files a song list names can be seen at all: false
  // where the run's folder holds only the list (the page's, whose songs
  // stand on a disk it cannot see), so that their absence proves nothing
  // and --playlists does not look for them.
  bool songs_visible = true;
};

// What a run made, for a caller that reads it back.
struct RunMade {
  std::vector<std::string> playlists;  // each playlist's name, as it is created
};

// Runs reelcalc on `args`, the arguments after the program's name:
//
//   reelcalc input_filename [/s] [/o=output_filename] [--best=N] [--count]
//            [--gap=S] [--sides] [--playlists=PREFIX] [--help] [--version]
//
// (text/options.h reads the options). Returns the exit status.
int run_sequence(const std::vector<std::string>& args, const RunFacts& facts, Env& env,
                 RunStreams& streams, RunMade* made = nullptr);

}  // namespace reelcalc
