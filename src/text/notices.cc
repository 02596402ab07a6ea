#include "text/notices.h"

#include <cstdint>

#include "core/subset.h"
#include "text/decimal.h"

namespace reelcalc {

std::string_view usage_text() {
  return "\nThe correct sytnax for this program is:\n"
         "\nreelcalc input_filename [/s] [/o=output_filename]";
}

std::string version_text(std::string_view version) {
  std::string text = "reelcalc ";
  text += version;
  text += '\n';
  return text;
}

std::string missing_input_notice(std::string_view name) {
  std::string text = "Could not find the input file: ";
  text += name;
  text += '\n';
  return text;
}

std::string summary_notice(const SongList& list, std::string_view input_file) {
  std::string text = "\nThere are ";
  append_decimal(text, all_songs_subset(list.number_of_songs));
  text += " possible permutations of the ";
  append_decimal(text, std::int64_t{list.number_of_songs});
  text += " songs within '";
  text += input_file;
  text += "'.\n";
  return text;
}

std::string stop_notice(const SongList& list) {
  std::string text = "REELCALC will stop after ";
  append_decimal(text, list.stop_after_combo);
  text += " combinations are found.\n";
  return text;
}

std::string best_notice(std::string_view best_text) {
  std::string text = "REELCALC will report the ";
  text += best_text;
  text += " combinations that fill the tape best.\n";
  return text;
}

std::string star_notice(std::string_view input_file) {
  std::string text = "The inputfile '";
  text += input_file;
  text += "' has at least one song marked with a '*'.\n";
  return text;
}

std::string report_file_notice(std::string_view output_file) {
  std::string text = "\nWriting valid combinations to the file: ";
  text += output_file;
  text += '\n';
  return text;
}

std::string error_line(std::string_view message) {
  std::string line = "reelcalc: ";
  line += message;
  line += '\n';
  return line;
}

std::string input_too_large_message(std::string_view input_file) {
  std::string text = "refusing the input file ";
  text += input_file;
  text += ": a song list holds at most 64 MiB";
  return text;
}

std::string overwrite_input_message(std::string_view report_name) {
  std::string text = "refusing to overwrite the input file: ";
  text += report_name;
  return text;
}

std::string console_file_message(std::string_view report_name) {
  std::string text = "refusing to write the report into the file that takes the console: ";
  text += report_name;
  return text;
}

std::string cannot_create_report_message(std::string_view report_name, std::string_view reason) {
  std::string text = "cannot create the report file ";
  text += report_name;
  text += ": ";
  text += reason;
  return text;
}

std::string cannot_write_report_message(std::string_view report_name, std::string_view reason) {
  std::string text = "cannot write the report file ";
  text += report_name;
  text += ": ";
  text += reason;
  return text;
}

}  // namespace reelcalc
