// The command line of reelcalc-render: its options and playlists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace reelcalc {

struct RenderOptions {
  std::optional<std::string> output;
  int rate = 44100;
  int bits = 16;
  std::int64_t lead_in_ms = 0;
  std::optional<double> loudness;
  std::vector<std::string> playlists;
  bool help = false;
  bool version = false;
};

// Reads the arguments after the program's name into *options. Returns false
// with the message for the first bad one in *error.
//   -o FILE | -oFILE | --output=FILE  --rate=HZ  --bits=16|24  --lead-in=S
//   --loudness=LUFS  --help  --version  --  PLAYLIST...
bool parse_render_options(const std::vector<std::string>& args, RenderOptions* options,
                          std::string* error);

// The text of --help.
std::string render_help_text();

}  // namespace reelcalc
