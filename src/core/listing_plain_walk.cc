// The reference search for one side: every subset, as the DOS program
// walked them.
#include <vector>

#include "core/listing.h"

namespace reelcalc {

// Rebuilds the tape and total from nothing for each subset; entries past z are left over from
// earlier ones.
void walk_all_subsets(const SongList& list, CombinationSink& sink) {
  const int n = list.number_of_songs;
  std::vector<int> Songs_On_Tape(n + 1);
  for (Subset x = all_songs_subset(n); x >= 1; --x) {
    TimeValue RunTime = 0;
    int z = 0;
    bool over = false;
    for (int y = n; y >= 1; --y) {
      if (((x >> (y - 1)) & 1) == 0) continue;
      Songs_On_Tape[z++] = y;
      RunTime = add_saturated(RunTime, list.All_Songs[y].SecondsDuration);
      // With MaxTime 10, song 2 of 12 fails the subset even if song 1 of -5 would bring it to 7.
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
    // No song is on the tape twice, so equal counts mean no star is missing.
    if (star_counter != list.number_of_stars) continue;
    // The 0 claims no records unchanged since the last take.
    if (!sink.take(x, Songs_On_Tape.data(), z, 0, RunTime)) return;
  }
}

}  // namespace reelcalc
