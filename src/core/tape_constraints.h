// What a run may ask of the shape of a tape beyond the window: the list's
// order across the tape, songs kept together, songs pinned to a side. Each
// is a rule on the plans (or combinations) the searches already find, so
// the searches answer with them over groups of songs rather than songs.
#pragma once

#include <cstdint>
#include <vector>

#include "core/song_list.h"
#include "core/subset.h"

namespace reelcalc {

// Songs first..last of the list, both included.
struct SongRange {
  int first = 0;
  int last = 0;
  bool operator==(const SongRange& other) const {
    return first == other.first && last == other.last;
  }
};

struct TapeConstraints {
  // Every song of side A comes before every song of side B in the list.
  bool in_order = false;
  // Each range stays on one side together, or off the tape; ranges do not
  // overlap and come in the list's order.
  std::vector<SongRange> together;
  // The songs that must be on side A, and on side B (each then required).
  std::vector<SongRange> side_a;
  std::vector<SongRange> side_b;

  bool any() const { return in_order || !together.empty() || !side_a.empty() || !side_b.empty(); }
  // Whether a plan and its mirror are two plans: only the one that keeps
  // the order and the pins counts.
  bool sides_told_apart() const { return in_order || !side_a.empty() || !side_b.empty(); }
};

// Where a unit of the search may go.
enum Place : std::uint8_t { kOnA = 1, kOnB = 2, kOffTape = 4 };

// The list as the constrained searches see it: each range of `together`
// one unit, each other song one of its own, in the list's order.
struct SongGroups {
  // One song per unit: the sum of its songs' times (saturated), a '*'
  // title where the unit must be on the tape. Window and stop count as
  // the list's.
  SongList units;
  std::vector<int> first;  // unit u holds songs first[u]..last[u] (u from 1)
  std::vector<int> last;
  std::vector<std::uint8_t> places;  // the Place bits each unit may take
  std::vector<Subset> songs_of;      // the songs of unit u as a subset of the list

  int count() const { return units.number_of_songs; }
  // A subset of units as the subset of the list's songs they hold.
  Subset songs_subset(Subset unit_subset) const;
};

// The groups of `list` (times as the search sees them, gaps folded in)
// under `constraints`, whose ranges lie within the list. A unit pinned to
// both sides may take no place at all.
SongGroups song_groups(const SongList& list, const TapeConstraints& constraints);

}  // namespace reelcalc
