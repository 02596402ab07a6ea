// The command line of reelcalc-render: its options and playlists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/side_layout.h"

namespace reelcalc {

struct RenderOptions {
  std::optional<std::string> output;
  int rate = 44100;
  int bits = 16;
  std::int64_t lead_in_ms = 0;
  std::optional<double> loudness;
  std::int64_t tone_ms = 0;
  double tone_hz = kToneHz;
  double tone_level = kToneLevelDb;
  std::optional<double> peak;
  std::int64_t lead_out_ms = 0;
  std::vector<std::string> playlists;
  bool help = false;
  bool version = false;
};

// Reads the arguments after the program's name into *options. Returns false
// with the message for the first bad one in *error.
//   -o FILE | -oFILE | --output=FILE  --rate=HZ  --bits=16|24  --lead-in=S
//   --loudness=LUFS  --tone=S  --tone-hz=HZ  --tone-level=DBFS  --peak=DBFS
//   --lead-out=S  --help  --version  --  PLAYLIST...
bool parse_render_options(const std::vector<std::string>& args, RenderOptions* options,
                          std::string* error);

// Whether -o names a folder (its name ends in '/'), into which every
// side's file goes under its own name.
bool output_is_folder(const RenderOptions& options);

}  // namespace reelcalc
