// The report: its head, one block per reported combination, and the
// progress numbers on the console while a report file is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/request.h"
#include "core/song_list.h"
#include "core/subset.h"
#include "text/decimal.h"
#include "text/output.h"
#include "text/time_values.h"

namespace reelcalc {

// "1-9, 10-14": song ranges as the report head and the messages name them;
// with the separator ",", as the options take them ("1-9,10-14").
std::string song_ranges_text(const std::vector<SongRange>& ranges,
                             std::string_view separator = ", ");

// Writes the report texts for one run. The console and the report may be
// the same Output (the report on standard output); then no progress
// numbers are shown.
class ReportWriter {
 public:
  // Totals handed to the writer count `gap` once more than the songs have
  // gaps between them (see with_gaps); it is taken off where they are shown.
  ReportWriter(const SongList& list, bool short_format, Output& console, Output& report,
               TimeValue gap = 0);

  bool to_file() const { return &console_ != &report_; }

  // "Only those combinations with the following songs will be reported:"
  // and the required songs without their '*'.
  void write_star_list();
  // The input name, shown only in a report file.
  void write_input_name(std::string_view input_file);
  // The display texts of both limits.
  void write_limits();
  // The pause between two songs, shown after the limits.
  void write_gap();
  // The head's lines of the constraints a run plans under, one for each
  // given, after the gap's: "Order of the songs: ...", "Kept together:
  // 1-9, 10-14" (or "Albums kept together: ..."), "On side A: 1, 14",
  // "On side B: 7-9". Nothing without them.
  void write_constraints(const SearchRequest& request);
  // How many combinations qualify, where the blocks would start.
  void write_count(std::string_view count);
  // One block: the total, the subset's number, the block's number (the
  // running count) and the songs of songs[0..count-1], which holds song
  // numbers in descending order. songs[0..unchanged-1] must be the first
  // records of the last block's songs.
  void write_combination(Subset subset, const int* songs, int count, int unchanged,
                         TimeValue RunTime, std::int64_t number);
  // One two-sided plan: side A (subset a, its songs in songs_a[0..count_a-1]
  // in descending order, its total) with the block's number, then side B.
  void write_plan(Subset a, const int* songs_a, int count_a, TimeValue total_a, Subset b,
                  const int* songs_b, int count_b, TimeValue total_b, std::int64_t number);

 private:
  // Appends songs[0..count-1] as a block lists them, lowest first.
  void append_songs(std::string& out, const int* songs, int count) const;
  std::string_view song_text(int k) const {
    return std::string_view(song_bytes_.data() + song_start_[k],
                            song_start_[k + 1] - song_start_[k]);
  }

  const SongList& list_;
  bool short_format_;
  TimeValue gap_;
  Output& console_;
  Output& report_;
  // The text each song adds to a block ("Song (k) Title" or "k "), built
  // once per run: song k is song_bytes_[song_start_[k], song_start_[k + 1]).
  std::string song_bytes_;
  std::vector<std::size_t> song_start_;
  // The song lines of the last block, from its highest song down, ending at
  // last_end_; some bytes to spare follow, for put_text_in_pieces.
  std::string last_text_;
  std::size_t last_end_ = 0;
  std::vector<int> last_songs_;
  std::vector<std::size_t> last_start_;
  int last_count_ = 0;
  std::string plan_;  // the block write_plan is building
};

}  // namespace reelcalc
