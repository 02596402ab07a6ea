/*
 * Turns argument strings into a RenderOptions in one pass from left to right. Each argument is
 * tried as a playlist, a fixed word, a numeric option and then an output name, and the first match
 * wins. Numeric options are split at '=', checked by read_render_value and stored by set_value, so
 * a repeated option keeps its last value while playlists add up. A failure returns at once, with
 * the options read so far left in place.
 */
#include "render/render_options.h"

#include <cstring>
#include <string>

#include "audio/render_values.h"

namespace reelcalc {
namespace {

bool has_prefix(const std::string& text, const char* prefix, std::string* value) {
  const std::size_t length = std::strlen(prefix);
  if (text.compare(0, length, prefix) != 0) return false;
  *value = text.substr(length);
  return true;
}

// An option of a value ("--rate=44100"): which, and its text after '='.
bool value_option(const std::string& arg, RenderValue* which, std::string* text) {
  const std::size_t equals = arg.find('=');
  // The "--" test also puts any '=' at index 2 or later, so equals - 2 below cannot wrap:
  // "--rate=44100" has it at 6 and gives the name "rate".
  if (arg.compare(0, 2, "--") != 0 || equals == std::string::npos) return false;
  *text = arg.substr(equals + 1);
  return render_value_named(arg.substr(2, equals - 2), which);
}

void set_value(RenderValue which, double value, RenderOptions* options) {
  // Nothing is scaled here: for the lead-in, tone and lead-out the number must already be in
  // milliseconds, and any fraction is dropped.
  const auto ms = static_cast<std::int64_t>(value);
  switch (which) {
    case RenderValue::kRate:
      options->rate = static_cast<int>(value);
      break;
    case RenderValue::kBits:
      options->bits = static_cast<int>(value);
      break;
    case RenderValue::kLeadIn:
      options->lead_in_ms = ms;
      break;
    case RenderValue::kLoudness:
      options->loudness = value;
      break;
    case RenderValue::kTone:
      options->tone_ms = ms;
      break;
    case RenderValue::kToneHz:
      options->tone_hz = value;
      break;
    case RenderValue::kToneLevel:
      options->tone_level = value;
      break;
    case RenderValue::kPeak:
      options->peak = value;
      break;
    case RenderValue::kLeadOut:
      options->lead_out_ms = ms;
      break;
  }
}

}  // namespace

bool parse_render_options(const std::vector<std::string>& args, RenderOptions* options,
                          std::string* error) {
  bool only_playlists = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string value;
    RenderValue which;
    // After "--" even a name that starts with '-' is a playlist; before it, a lone "-" ends as an
    // unknown option.
    if (only_playlists || arg.empty() || arg[0] != '-') {
      options->playlists.push_back(arg);
    } else if (arg == "--") {
      only_playlists = true;
    } else if (arg == "--help") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else if (value_option(arg, &which, &value)) {
      double number = 0;
      const std::string rule = read_render_value(which, value, &number);
      if (!rule.empty()) {
        *error = rule + ": " + arg;
        return false;
      }
      set_value(which, number, options);
    } else if (has_prefix(arg, "--output=", &value) ||
               (arg.size() > 2 && arg[1] != '-' && has_prefix(arg, "-o", &value))) {
      if (value.empty()) {
        *error = "the output file needs a name: " + arg;
        return false;
      }
      options->output = value;
    } else if (arg == "-o") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        *error = "-o needs a file name";
        return false;
      }
      // Stepping i keeps the name from being read again as a playlist; it is taken even if it
      // starts with '-'.
      options->output = args[++i];
    } else {
      *error = "unknown option: " + arg;
      return false;
    }
  }
  *error = tone_rate_refusal(options->tone_hz, options->rate);
  return error->empty();
}

bool output_is_folder(const RenderOptions& options) {
  return options.output && !options.output->empty() && options.output->back() == '/';
}

}  // namespace reelcalc
