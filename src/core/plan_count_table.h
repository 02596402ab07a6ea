// Counting two-sided plans by the table of pairs of side totals: for each
// pair (a, b) with b <= a <= MaxTime, the ways the songs so far can give
// side A the total a and side B the total b, song by song. Only the pairs
// that can still end in the window are worked out: within the total of the
// songs so far, and with the songs left long enough to bring both sides up
// to MinTime. Where the sides must be nearly full, that leaves a narrow
// band of combined totals alive at a time, and only the band is held. Its
// cost grows with the square of MaxTime, not with 3^n.
//
// The count is worked out modulo 2^w and as many primes below 2^w as 3^n
// needs, one pass over the songs each, then joined by the Chinese remainder
// theorem: cells of w = 64 bits take one pass up to 40 songs; narrower
// cells take less memory and more passes.
#pragma once

#include <cstddef>

#include "core/count_progress.h"
#include "core/song_list.h"
#include "core/wide_count.h"

namespace reelcalc {

// What the table takes on one list.
struct PlanTable {
  int cell_bits = 0;  // 64, 32, 16 or 8; 0 when no table fits
  int passes = 0;     // one for each modulus
  double bytes = 0;   // the table's memory
  double steps = 0;   // cells worked out, over every song and pass
  bool fits() const { return cell_bits != 0; }
};

// The table of the widest cells that fits `bytes` (with `bits`, only that
// width) on `list`: no negative time, MaxTime lowered as with_reachable_max_time does.
// Where none fits, cell_bits is 0 and the rest says what the narrowest
// cells would take.
PlanTable plan_table(const SongList& list, std::size_t bytes, int bits = 0);

// The number of plans of `list` (as plan_table takes it) by `table`, which
// must fit. Tells `progress` (when not null) how far it has come. Throws
// std::bad_alloc when the system has no room for the table.
WideCount count_plans_by_table(const SongList& list, const PlanTable& table,
                               CountProgress* progress);

// The list with every time and the window in units of the greatest common
// divisor of the times of the songs that fit under MaxTime, when that is
// more than one second and no sum of them reaches the largest time value:
// no total between two multiples can occur, so the plans stay the same and
// the tables shrink with the square of the unit.
SongList in_common_units(const SongList& list);

}  // namespace reelcalc
