/*
 * Folds a song list into units that a search can treat as single songs, and turns its answers back
 * into songs. song_groups walks the list once, giving each unit a summed time, its allowed places
 * and a mask of its songs. songs_subset later joins those masks. Slot 0 of each table is a
 * placeholder, so units count from 1.
 */
#include "core/tape_constraints.h"

#include <algorithm>

namespace reelcalc {

Subset SongGroups::songs_subset(Subset unit_subset) const {
  Subset songs = 0;
  // Bit u-1 stands for unit u; a bit above the last unit would read past the end of songs_of.
  for (int u = 1; unit_subset != 0; ++u, unit_subset >>= 1) {
    if ((unit_subset & 1) != 0) songs |= songs_of[u];
  }
  return songs;
}

SongGroups song_groups(const SongList& list, const TapeConstraints& constraints) {
  const int n = list.number_of_songs;
  // The range each song starts, and the pins of each song.
  std::vector<int> range_end(n + 2, 0);
  // Ranges past the list are cut to it (the options refuse them first).
  for (const SongRange& r : constraints.together) {
    if (r.first >= 1 && r.first <= n) range_end[r.first] = std::min(r.last, n);
  }
  std::vector<std::uint8_t> pinned(n + 1, 0);
  for (const SongRange& r : constraints.side_a) {
    for (int k = std::max(r.first, 1); k <= std::min(r.last, n); ++k) pinned[k] |= kOnA;
  }
  for (const SongRange& r : constraints.side_b) {
    for (int k = std::max(r.first, 1); k <= std::min(r.last, n); ++k) pinned[k] |= kOnB;
  }

  SongGroups groups;
  groups.units.stop_after_combo = list.stop_after_combo;
  groups.units.Min_Time = list.Min_Time;
  groups.units.Max_Time = list.Max_Time;
  groups.units.MinTime = list.MinTime;
  groups.units.MaxTime = list.MaxTime;
  groups.first.push_back(0);
  groups.last.push_back(0);
  groups.places.push_back(0);
  groups.songs_of.push_back(0);
  for (int k = 1; k <= n;) {
    // A range whose end lies before its start counts as a single song.
    const int end = range_end[k] >= k ? range_end[k] : k;
    Song unit;
    bool required = false;
    std::uint8_t pins = 0;
    Subset songs = 0;
    for (int y = k; y <= end; ++y) {
      unit.SecondsDuration = add_saturated(unit.SecondsDuration, list.All_Songs[y].SecondsDuration);
      required = required || list.All_Songs[y].starred();
      pins |= pinned[y];
      songs |= Subset{1} << (y - 1);
    }
    std::uint8_t places = kOnA | kOnB | kOffTape;
    // Pins of all the unit's songs merge: A alone leaves kOnA, which also rules out staying off
    // the tape, while A with B leaves 0.
    if (pins != 0) places = pins == (kOnA | kOnB) ? 0 : pins;
    if (required) places &= static_cast<std::uint8_t>(~kOffTape);
    unit.Title = (places & kOffTape) != 0 ? "" : "*";
    // Places of 0 lack kOffTape too, so such a unit is starred and counted.
    if ((places & kOffTape) == 0) ++groups.units.number_of_stars;
    groups.units.All_Songs.push_back(unit);
    ++groups.units.number_of_songs;
    groups.first.push_back(k);
    groups.last.push_back(end);
    groups.places.push_back(places);
    groups.songs_of.push_back(songs);
    k = end + 1;
  }
  return groups;
}

}  // namespace reelcalc
