/*
 * Turns the arguments after the song list's name into Options, and Options into the RunSettings of
 * a run. parse_options tries each argument as a report file first, then as one of its own options,
 * then through read_tape_option, and warns about a leftover that begins with "--". Rules between
 * options are checked after the loop, so the order of the arguments does not matter to them. The
 * first error ends the parsing.
 */
#include "text/options.h"

#include <cstdint>
#include <limits>
#include <string_view>

#include "text/ascii_text.h"
#include "text/tape_options.h"

namespace reelcalc {
namespace {

// The digits of a whole number without a sign; values past the int64_t
// range saturate, since no list has that many combinations.
bool parse_whole(std::string_view text, std::int64_t& value) {
  // An option without a value, "--best" or "--best=", fails here.
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // Tested before multiplying, so nothing overflows. At 922337203685477580 a next digit 7 still
    // fits exactly, while 8 saturates. The loop goes on afterwards, so a later character that is
    // no digit is still refused.
    if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) {
      value = std::numeric_limits<std::int64_t>::max();
    } else {
      value = value * 10 + (c - '0');
    }
  }
  return true;
}

// The value after "--name=", or false when the argument is not that option.
bool option_value(std::string_view arg, std::string_view name, std::string_view& value) {
  // The length test comes first, so that the index of the '=' exists.
  if (arg.size() < name.size() + 1 || arg.compare(0, name.size(), name) != 0 ||
      arg[name.size()] != '=') {
    return false;
  }
  value = arg.substr(name.size() + 1);
  return true;
}

}  // namespace

RunSettings run_settings(const Options& options, std::string_view input_file,
                         std::string_view output_file) {
  // Playlists, albums and warnings are not carried over; the caller takes them from the options.
  RunSettings settings;
  settings.short_format = options.short_format;
  settings.input_file = input_file;
  settings.output_file = output_file;
  settings.request = options.request;
  return settings;
}

bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error) {
  bool best = false;
  bool count = false;
  for (const std::string& arg : args) {
    std::string upper = upper_case(arg);
    if (upper == "/S") options.short_format = true;
    // A report file, whatever else the argument holds.
    if (upper.find("/O=") != std::string::npos) {
      // The search above guarantees an '='. The first one counts: "a=b/o=c" names the file
      // "b/o=c". One index serves both strings, so upper_case must keep the length.
      std::size_t eq = arg.find('=');
      options.reports.push_back({arg.substr(eq + 1), upper.substr(eq + 1)});
      continue;
    }
    std::string_view value;
    if (option_value(arg, "--best", value) || arg == "--best") {
      std::int64_t n = 0;
      if (!parse_whole(value, n) || n < 1) {
        error = "bad option " + arg + ": --best=N needs a whole number N from 1 up";
        return false;
      }
      best = true;
      options.request.best = n;
      // As n is at least 1, a digit other than 0 exists: "007" becomes "7".
      std::size_t zeros = value.find_first_not_of('0');
      options.best_text = std::string(value.substr(zeros));
    } else if (option_value(arg, "--gap", value) || arg == "--gap") {
      std::int64_t seconds = 0;
      if (!parse_whole(value, seconds) || seconds > 3600) {
        error = "bad option " + arg + ": --gap=S needs a whole number of seconds S from 0 to 3600";
        return false;
      }
      options.request.gap = seconds;
      // Tells --gap=0 from no --gap at all.
      options.request.gap_given = true;
    } else if (option_value(arg, "--playlists", value) || arg == "--playlists") {
      if (value.empty()) {
        error = "bad option " + arg + ": --playlists=PREFIX needs the name PREFIX of the playlists";
        return false;
      }
      // "pl/" would name the playlists "pl/-1.m3u8": a folder is no name.
      if (value.back() == '/') {
        error = "bad option " + arg +
                ": --playlists=PREFIX needs a file name after the folder, as in " + arg + "tape";
        return false;
      }
      options.playlists = std::string(value);
    } else if (arg == "--count") {
      count = true;
    } else if (arg == "--sides") {
      options.request.sides = true;
    } else if (option_value(arg, "--count", value) || option_value(arg, "--sides", value)) {
      error = "bad option " + arg + ": " + arg.substr(0, arg.find('=')) + " takes no value";
      return false;
    } else if (std::string bad; read_tape_option(arg, options.request, options.albums, bad)) {
      // The argument was a tape option; a text in bad means its value was refused.
      if (!bad.empty()) {
        error = bad;
        return false;
      }
    } else if (arg.compare(0, 2, "--") == 0 && arg != "--help" && arg != "--version") {
      options.warnings.push_back("ignoring the unknown option " + arg);
    }
  }
  if (best && count) {
    error = "--best and --count cannot be given together";
    return false;
  }
  const std::string conflict = tape_options_conflict(options.request, options.albums);
  if (!conflict.empty()) {
    error = conflict;
    return false;
  }
  // Each block gets files of its own, so --best bounds how many files a
  // run may create: at most 99, or 198 with --sides.
  if (!options.playlists.empty() && (!best || options.request.best > kMostPlaylistBlocks)) {
    // The 99 in this text has to follow kMostPlaylistBlocks.
    error = "--playlists=PREFIX needs --best=N with N from 1 to 99";
    return false;
  }
  if (best) options.request.question = SearchRequest::Question::kBest;
  if (count) options.request.question = SearchRequest::Question::kCount;
  return true;
}

}  // namespace reelcalc
