// The options after the song list on the command line.
#pragma once

#include <string>
#include <vector>

#include "core/combinations.h"

namespace reelcalc {

// A report file option: any argument that holds "/o=" in any case.
struct ReportOption {
  std::string name;        // as typed after the first '='
  std::string upper_name;  // as shown on the console
};

struct Options {
  bool short_format = false;
  std::vector<ReportOption> reports;  // in the order given; the last one decides
  SearchRequest request;
  std::string best_text;  // the --best number as the console notice shows it
  // One line for each argument that looks like an option but is none.
  std::vector<std::string> warnings;
};

// The letters a to z in upper case, every other byte as it is: how names
// are shown on the console.
std::string upper_case(std::string text);

// Reads the arguments that follow the song list's name:
//   /s               the short report form (any case, the whole argument)
//   .../o=NAME...    a report file (any argument holding "/o=" in any case,
//                    named by the text after its first '=')
//   --best=N         the N combinations that fill the tape best (N >= 1)
//   --count          only how many combinations qualify
//   --gap=S          S seconds (0 to 3600) between two songs on the tape
//   --sides          plan both sides of the tape
// Any other argument is ignored; one that begins with "--" draws a warning,
// unless it is --help or --version. Returns false with `error` set to the
// message for a bad value or a conflict; `options` is then incomplete.
bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error);

}  // namespace reelcalc
