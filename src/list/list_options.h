// The command line of reelcalc-list: its options and inputs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace reelcalc {

struct ListOptions {
  std::int64_t stop = 0;
  std::optional<std::string> tape;
  std::optional<std::int64_t> min_seconds, max_seconds;
  std::vector<std::string> requires_text;
  std::optional<std::string> output;
  bool sources = true;  // write the song sources after the list (--no-sources: not)
  std::vector<std::string> inputs;
  bool help = false;
  bool version = false;
};

// Reads the arguments after the program's name into *options. Returns false
// with the message for the first bad one in *error.
//   --stop=N  --tape=NAME  --min=TIME  --max=TIME  --require=TEXT...
//   -o FILE | -oFILE | --output=FILE  --sources | --no-sources (the last
//   one counts)  --help  --version  --  INPUT...
bool parse_list_options(const std::vector<std::string>& args, ListOptions* options,
                        std::string* error);

}  // namespace reelcalc
