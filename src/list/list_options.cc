/*
 * Walks the arguments once from left to right, trying exact names and then name=value prefixes,
 * and checks each value before storing it. Inputs and --require texts pile up in order, while a
 * repeated option of another kind overwrites what came before. The pass stops at the first bad
 * argument, so on failure *options already holds whatever was read ahead of it.
 */
#include "list/list_options.h"

#include <cstring>

#include "text/song_list_writer.h"

namespace reelcalc {
namespace {

// On a mismatch *value is left alone; on a match it may become empty, which callers check where it
// matters.
bool has_prefix(const std::string& text, const char* prefix, std::string* value) {
  size_t length = std::strlen(prefix);
  if (text.compare(0, length, prefix) != 0) return false;
  *value = text.substr(length);
  return true;
}

// What a time that is not minutes and seconds should have been. A bare
// number is not taken: "45" may mean minutes as well as seconds, and a
// window read the other way would plan a side that does not fit.
std::string time_form_hint(const std::string& value) {
  // At most nine digits, so stoll cannot overflow.
  if (value.empty() || value.size() > 9 ||
      value.find_first_not_of("0123456789") != std::string::npos)
    return "such as 45:30";
  const long long n = std::stoll(value);
  if (n == 0) return "none is 0:00";
  // The "0" pads seconds below ten: 65 gives 1:05, and 45 gives 0:45.
  const std::string seconds =
      std::to_string(n / 60) + ":" + (n % 60 < 10 ? "0" : "") + std::to_string(n % 60);
  return std::to_string(n) + " minutes is " + std::to_string(n) + ":00, " + std::to_string(n) +
         " seconds " + seconds;
}

}  // namespace

bool parse_list_options(const std::vector<std::string>& args, ListOptions* options,
                        std::string* error) {
  const std::size_t argc = args.size();
  bool only_inputs = false;
  for (std::size_t i = 0; i < argc; ++i) {
    std::string arg = args[i], value;
    // An empty argument counts as an input, but a lone "-" falls through to the unknown options.
    if (only_inputs || arg.empty() || arg[0] != '-') {
      options->inputs.push_back(arg);
    } else if (arg == "--") {
      only_inputs = true;
    } else if (arg == "--help") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else if (arg == "--sources") {
      options->sources = true;
    } else if (arg == "--no-sources") {
      options->sources = false;
    } else if (has_prefix(arg, "--stop=", &value)) {
      // Eighteen digits fit in 64 bits. A sign is refused as well, so the count is never negative.
      if (value.empty() || value.size() > 18 ||
          value.find_first_not_of("0123456789") != std::string::npos) {
        *error = "the stop count must be a whole number: " + arg;
        return false;
      }
      options->stop = std::stoll(value);
    } else if (has_prefix(arg, "--tape=", &value)) {
      // The window only proves that the name can be read; the name itself is stored.
      Window window;
      if (!tape_window(value, &window)) {
        *error = "not a tape: " + arg + " (C46, C60, C90, C100, C110, C120, or C and its minutes)";
        return false;
      }
      options->tape = value;
    } else if (has_prefix(arg, "--min=", &value) || has_prefix(arg, "--max=", &value)) {
      // Either prefix may have filled value, so the name is compared again to choose the field.
      bool is_min = arg.compare(0, 6, "--min=") == 0;
      std::int64_t seconds;
      if (!read_limit_time(value, &seconds)) {
        *error = "not a time of minutes and seconds: " + arg + " (" + time_form_hint(value) + ")";
        return false;
      }
      (is_min ? options->min_seconds : options->max_seconds) = seconds;
    } else if (has_prefix(arg, "--require=", &value)) {
      if (value.empty()) {
        *error = "--require needs a text to look for";
        return false;
      }
      options->requires_text.push_back(value);
    } else if (has_prefix(arg, "--output=", &value) ||
               (arg.size() > 2 && has_prefix(arg, "-o", &value))) {
      // The size test above leaves a bare "-o" to the next branch, which takes the following
      // argument.
      if (value.empty()) {
        *error = "the output file needs a name: " + arg;
        return false;
      }
      options->output = value;
    } else if (arg == "-o") {
      if (i + 1 >= argc || args[i + 1].empty()) {
        *error = "-o needs a file name";
        return false;
      }
      // Steps over the name so that the loop does not read it again; a name starting with "-" is
      // accepted here.
      options->output = args[++i];
    } else {
      *error = "unknown option: " + arg;
      return false;
    }
  }
  return true;
}

}  // namespace reelcalc
