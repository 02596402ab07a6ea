// The options after the song list on the command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/request.h"
#include "text/write_report.h"

namespace reelcalc {

// A report file option: any argument that holds "/o=" in any case.
struct ReportOption {
  std::string name;        // as typed after the first '='
  std::string upper_name;  // as shown on the console
};

// The most blocks --playlists writes playlists for: --best=N up to this.
constexpr std::int64_t kMostPlaylistBlocks = 99;

struct Options {
  bool short_format = false;
  std::vector<ReportOption> reports;  // in the order given; the last one decides
  SearchRequest request;
  std::string best_text;  // the --best number as the console notice shows it
  // --playlists=PREFIX: the name the playlists of the reported blocks
  // start with; empty when not asked for.
  std::string playlists;
  // --albums: the songs of each album kept together, the ranges read from
  // the song sources once the list is read.
  bool albums = false;
  // One line for each argument that looks like an option but is none.
  std::vector<std::string> warnings;
};

// What write_report needs of a run with these options: the names
// as the console shows them, and the fast search.
RunSettings run_settings(const Options& options, std::string_view input_file,
                         std::string_view output_file);

// Reads the arguments that follow the song list's name:
//   /s               the short report form (any case, the whole argument)
//   .../o=NAME...    a report file (any argument holding "/o=" in any case,
//                    named by the text after its first '=')
//   --best=N         the N combinations that fill the tape best (N >= 1)
//   --count          only how many combinations qualify
//   --gap=S          S seconds (0 to 3600) between two songs on the tape
//   --sides          plan both sides of the tape
//   --playlists=PREFIX  a playlist for each side of each reported block,
//                    PREFIX-k.m3u8 (PREFIX-k-A.m3u8 and PREFIX-k-B.m3u8 with
//                    --sides); needs --best=N with N from 1 to 99
//   --in-order       with --sides: side A's songs all before side B's
//   --together=RANGES  each range of songs on one side together, or off
//   --albums         the same for each album the song sources name
//   --side-a=LIST, --side-b=LIST  songs pinned to a side (side B needs --sides)
// Any other argument is ignored; one that begins with "--" draws a warning,
// unless it is --help or --version. Returns false with `error` set to the
// message for a bad value or a conflict; `options` is then incomplete.
bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error);

}  // namespace reelcalc
