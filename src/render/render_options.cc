#include "render/render_options.h"

#include <cstring>
#include <string>

namespace reelcalc {
namespace {

bool has_prefix(const std::string& text, const char* prefix, std::string* value) {
  const std::size_t length = std::strlen(prefix);
  if (text.compare(0, length, prefix) != 0) return false;
  *value = text.substr(length);
  return true;
}

// A decimal with up to `decimals` places after an optional '-', in units of
// 10^-decimals: "2.5" with 3 places is 2500.
bool read_decimal(const std::string& text, int decimals, bool negative_ok, std::int64_t* value) {
  std::size_t i = 0;
  bool negative = false;
  if (negative_ok && i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  std::int64_t whole = 0;
  int digits = 0, places = -1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && places < 0 && digits > 0) {
      places = 0;
    } else if (c >= '0' && c <= '9' && digits < 12 && places < decimals) {
      whole = whole * 10 + (c - '0');
      ++digits;
      if (places >= 0) ++places;
    } else {
      return false;
    }
  }
  if (digits == 0 || places == 0) return false;
  for (int p = places < 0 ? 0 : places; p < decimals; ++p) whole *= 10;
  *value = negative ? -whole : whole;
  return true;
}

}  // namespace

bool parse_render_options(const std::vector<std::string>& args, RenderOptions* options,
                          std::string* error) {
  bool only_playlists = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string value;
    std::int64_t number = 0;
    if (only_playlists || arg.empty() || arg[0] != '-') {
      options->playlists.push_back(arg);
    } else if (arg == "--") {
      only_playlists = true;
    } else if (arg == "--help") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else if (has_prefix(arg, "--rate=", &value)) {
      if (!read_decimal(value, 0, false, &number) || number < 8000 || number > 384000) {
        *error = "the rate must be a whole number of samples a second from 8000 to 384000: " + arg;
        return false;
      }
      options->rate = static_cast<int>(number);
    } else if (has_prefix(arg, "--bits=", &value)) {
      if (value != "16" && value != "24") {
        *error = "the bits must be 16 or 24: " + arg;
        return false;
      }
      options->bits = value == "16" ? 16 : 24;
    } else if (has_prefix(arg, "--lead-in=", &value)) {
      if (!read_decimal(value, 3, false, &number) || number > 3600 * 1000) {
        *error = "the lead-in must be seconds, to the millisecond, up to an hour: " + arg;
        return false;
      }
      options->lead_in_ms = number;
    } else if (has_prefix(arg, "--loudness=", &value)) {
      if (!read_decimal(value, 2, true, &number) || number < -7000 || number > 0) {
        *error = "the loudness must be LUFS from -70 to 0, such as -16: " + arg;
        return false;
      }
      options->loudness = static_cast<double>(number) / 100.0;
    } else if (has_prefix(arg, "--tone=", &value)) {
      if (!read_decimal(value, 3, false, &number) || number > 600 * 1000) {
        *error = "the tone must be seconds, to the millisecond, up to ten minutes: " + arg;
        return false;
      }
      options->tone_ms = number;
    } else if (has_prefix(arg, "--tone-hz=", &value)) {
      if (!read_decimal(value, 2, false, &number) || number < 2000 || number > 2000000) {
        *error = "the tone's frequency must be Hz from 20 to 20000, such as 1000: " + arg;
        return false;
      }
      options->tone_hz = static_cast<double>(number) / 100.0;
    } else if (has_prefix(arg, "--tone-level=", &value)) {
      if (!read_decimal(value, 2, true, &number) || number < -6000 || number > 0) {
        *error = "the tone's level must be dBFS from -60 to 0, such as -18: " + arg;
        return false;
      }
      options->tone_level = static_cast<double>(number) / 100.0;
    } else if (has_prefix(arg, "--peak=", &value)) {
      if (!read_decimal(value, 2, true, &number) || number < -6000 || number > 0) {
        *error = "the peak must be dBFS from -60 to 0, such as -1: " + arg;
        return false;
      }
      options->peak = static_cast<double>(number) / 100.0;
    } else if (has_prefix(arg, "--lead-out=", &value)) {
      if (!read_decimal(value, 3, false, &number) || number > 3600 * 1000) {
        *error = "the lead-out must be seconds, to the millisecond, up to an hour: " + arg;
        return false;
      }
      options->lead_out_ms = number;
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
      options->output = args[++i];
    } else {
      *error = "unknown option: " + arg;
      return false;
    }
  }
  // A tone at or past half the rate would sound as another.
  if (options->tone_hz * 2 >= options->rate) {
    *error = "the tone's frequency must be below half the rate, " +
             std::to_string(options->rate / 2) + " Hz";
    return false;
  }
  return true;
}

bool output_is_folder(const RenderOptions& options) {
  return options.output && !options.output->empty() && options.output->back() == '/';
}

}  // namespace reelcalc
