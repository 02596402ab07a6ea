/*
 * Walks the subsets of a song list and reports those that qualify. find_combinations writes the
 * notices and the report head before the walk starts, then passes it a sink. The walk hands that
 * sink one qualifying subset at a time, and the sink's return value travels back to end the walk
 * early.
 */
#include "combinations.h"

#include <vector>

namespace reelcalc {
namespace {

// Counts the reported combinations, writes each block and applies the stop
// count, so that every search method reports through the same rules.
class ReportingSink : public CombinationSink {
 public:
  ReportingSink(ReportWriter& writer, std::int64_t stop_after_combo, const Output& report)
      : writer_(writer), stop_after_combo_(stop_after_combo), report_(report) {}

  bool take(Subset x, const int* tape, int z, TimeValue RunTime) override {
    // Counted before writing, so blocks are numbered from 1 and a stop count of 3 ends the search
    // after the third block. A stop count of 0 never matches.
    ++combo_;
    writer_.write_combination(x, tape, z, RunTime, combo_);
    // A report that can no longer be written gains nothing from more search.
    return combo_ != stop_after_combo_ && !report_.failed();
  }

 private:
  ReportWriter& writer_;
  std::int64_t stop_after_combo_;
  const Output& report_;
  std::int64_t combo_ = 0;
};

}  // namespace

Subset all_songs_subset(int number_of_songs) {
  // The shift is done in Subset, since an int would overflow on long lists; 3 songs give 7.
  return (Subset{1} << number_of_songs) - 1;
}

void walk_all_subsets(const SongList& list, CombinationSink& sink) {
  const int n = list.number_of_songs;
  std::vector<int> Songs_On_Tape(n + 1);
  for (Subset x = all_songs_subset(n); x >= 1; --x) {
    TimeValue RunTime = 0;
    int z = 0;
    bool over = false;
    for (int y = n; y >= 1; --y) {
      // Bit y - 1 stands for song y, so x = 5 decodes to songs 3 and 1.
      if (((x >> (y - 1)) & 1) == 0) continue;
      Songs_On_Tape[z++] = y;
      RunTime = add_saturated(RunTime, list.All_Songs[y].SecondsDuration);
      // Tested after each song, so a later negative time cannot rescue a subset: with MaxTime 100,
      // times of 120 then -30 fail although they total 90.
      if (RunTime > list.MaxTime) {
        over = true;
        break;
      }
    }
    if (over || RunTime < list.MinTime) continue;
    int star_counter = 0;
    for (int record = 0; record < z; ++record) {
      if (list.All_Songs[Songs_On_Tape[record]].starred()) ++star_counter;
    }
    // Equal counts mean that no starred song was left out.
    if (star_counter != list.number_of_stars) continue;
    if (!sink.take(x, Songs_On_Tape.data(), z, RunTime)) return;
  }
}

void find_combinations(const SongList& list, bool short_format, std::string_view input_file,
                       std::string_view output_file, Output& console, Output& report,
                       SearchMethod method) {
  ReportWriter writer(list, short_format, console, report);
  if (list.number_of_stars != 0) {
    std::string& out = console.buffer();
    out += "The inputfile '";
    out += input_file;
    out += "' has at least one song marked with a '*'.\n";
    console.done_appending();
    writer.write_star_list();
  }
  if (writer.to_file()) {
    std::string& out = console.buffer();
    out += "\nWriting valid combinations to the file: ";
    out += output_file;
    out += '\n';
    console.done_appending();
    writer.write_input_name(input_file);
    console.write("\nWriting combination:");
  }
  writer.write_limits();

  ReportingSink sink(writer, list.stop_after_combo, report);
  switch (method) {
    case SearchMethod::kPlainWalk:
      walk_all_subsets(list, sink);
      break;
  }
}

}  // namespace reelcalc
