// Writing the report: the console notices after the summary, the report
// head, and the question the run asks, answered through the report writer.
#pragma once

#include <string_view>
#include <vector>

#include "core/count_progress.h"
#include "core/request.h"
#include "core/song_list.h"
#include "text/output.h"

namespace reelcalc {

// A block of the report as data: its songs, lowest number first.
struct ReportedBlock {
  std::vector<int> side_a;  // the combination's songs, or side A's with --sides
  std::vector<int> side_b;  // side B's, with --sides
};

// What write_report needs to know of the run besides the list.
struct RunSettings {
  bool short_format = false;     // the short report form: song numbers only
  std::string_view input_file;   // the list's name as the console shows it
  std::string_view output_file;  // the report file's name as the console shows it
  SearchMethod method = SearchMethod::kFast;
  SearchRequest request;
  // When given, receives every block the report writes, in its order.
  std::vector<ReportedBlock>* blocks = nullptr;
  // Told how far a long count has come; null: nobody asks.
  CountProgress* progress = nullptr;
  // The list's name as the report file's head shows it, where it differs
  // from the console's (which escapes it for a terminal); empty: the same.
  std::string_view report_input_file;
};

// Writes the notices of the required songs and of the report file to the
// console, the report head, then the answer to the run's question: every
// qualifying subset as a report block, counted from 1, until the search ends
// or the stop count is reached (or the best ones, or their count). The
// console and the report may be one Output. (The DOS program calls this
// stage find_combinations.)
void write_report(const SongList& list, const RunSettings& settings, Output& console,
                  Output& report);

}  // namespace reelcalc
