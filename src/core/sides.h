// Planning both sides of a tape at once: every pair of disjoint song sets
// (side A, side B) whose totals both lie in the window, with every starred
// song on one of them and neither empty. A plan and its mirror are the same
// plan: side A holds the plan's highest-numbered song.
//
// The lists given here hold no negative time (the caller checks), and any
// pause between songs is already folded into the times and the window.
//
// Listing order: songs are decided from the highest number down, each tried
// on side A, then on side B, then off the tape.
// Best order: the greatest combined total (A + B) first; among equal ones
// the smallest difference |A - B|; among those, the listing order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/count_progress.h"
#include "core/sinks.h"
#include "core/song_list.h"
#include "core/wide_count.h"

namespace reelcalc {

// How much memory the tables of pairs of side totals may take. They grow with
// the square of MaxTime, or of the total of all the songs that fit under
// it when that is less ("MaxTime" below stands for the smaller). Listing
// and best need (n + 1) * (MaxTime + 2)^2 / 8 bytes (99 songs with MaxTime
// 60:00 take about 157 MiB). With the default limit the pair tables serve
// a MaxTime up to 68:14 on 99 songs (148:34 on 20). The count has a limit
// of its own, count_bytes, for its table (plan_count_table.h) and for its
// halves of the songs (plan_count_halves.h). The table takes
// (MaxTime + 1)(MaxTime + 2) / 2 cells (or, when all the songs together
// stay under MaxTime, MinTime (MinTime + 1) / 2), fewer where the sides
// must be nearly full, of 8 bytes up to the limit (by default up to
// MaxTime 193:03), past it of 4, 2 or 1 bytes with one more pass over the
// songs for each halving (up to 273:02, 386:08 and 546:06); where every
// time is a multiple of some unit, MaxTime counts in that unit.
//
// Past the limit each question stays exact by a slower method. The listing
// walks with conditions every plan must meet instead: each side must find
// its addition among the totals the songs left can make, the two sides
// together theirs among the totals with every star (tables of single
// totals, (n + 1) * 3 * MaxTime / 8 bytes), or, past even those, bounds
// from sums alone; each plan is checked at its end. Its cost may then grow
// faster than the report, up to 3^n. Best walks the pairs of final totals
// in the best order as with the tables, when the last row of the pair
// tables fits (2 * (MaxTime + 2)^2 / 8 bytes: up to MaxTime 482:00 or so),
// and aims that walk at each pair in turn; without it, it keeps the best
// plans of the whole listing. The count takes its table or the halves,
// whichever costs less (the halves priced by the cells they really keep,
// counted on bit rows where MaxTime is short enough), and only where
// neither fits counts the listing's plans one at a time. Lists of at most
// 12 songs take the slower way rather than a pair table past 16 MiB:
// placing their songs every way costs less than building it.
struct SidesLimits {
  std::size_t table_bytes = std::size_t{200} << 20;
  std::size_t count_bytes = std::size_t{512} << 20;
};

// Every plan, in the listing order, until the sink says stop. Each branch of
// the walk is entered only when it leads to a plan, so with the tables the
// cost follows the number of plans reported.
void search_plans(const SongList& list, PlanSink& sink, const SidesLimits& limits = {});

// At most `best` plans (none when best <= 0), in the best order, until the
// sink says stop. With the tables the cost follows `best`, not the number
// of plans.
void best_plans(const SongList& list, std::int64_t best, PlanSink& sink,
                const SidesLimits& limits = {});

// How count_plans counts: kTable by its table of pairs of side totals in
// the widest cells that fit, kHalves by halves of the songs (past the
// limits, by the table), kWalk by walking the listing, which the others
// fall back on past the limits; kCheapest by whichever of table and halves
// costs less.
enum class PlanCountMethod { kCheapest, kTable, kHalves, kWalk };

// The exact number of plans. Each way of counting tells `progress` (when
// not null) how far it has come.
WideCount count_plans(const SongList& list, const SidesLimits& limits = {},
                      CountProgress* progress = nullptr,
                      PlanCountMethod method = PlanCountMethod::kCheapest);

// The reference: every assignment of every song to A, B or off (3^n, in the
// listing order), each kept when it follows the rules. For tests and
// comparisons only (n up to about 13).
void walk_all_plans(const SongList& list, PlanSink& sink);

}  // namespace reelcalc
