// Two-sided plans whose sides are told apart: with the list's order kept
// across the tape (every song of side A before every song of side B) or
// with songs pinned to a side. A plan and its mirror are then two plans,
// and only the one that keeps the order and the pins is one at all.
//
// The searches place the units of song_groups (songs, or ranges kept
// together), each only where its Place bits allow, and hand on plans of
// the list's songs. The units hold no negative time, and any pause between
// songs is already folded into their times and the window.
//
// Listing order: units are decided from the highest down, each tried on
// A, then on B, then off the tape. Best order: the greatest combined total
// first; among equal ones the smallest difference |A - B|; among those,
// the listing order. Neither side is empty.
//
// With the order kept, the tables are one total wide: which additions the
// units left can make to side A alone, and whether a side B of a given
// total can still be finished by them ((n + 1) * 4 * MaxTime bits). With
// pins alone they are two totals wide, as for --sides ((n + 1) *
// (MaxTime + 1)^2 bits). Past limits.table_bytes the walk prunes by sums
// and checks each plan at its end. The count with the order kept adds up
// the ways in the same tables' shape (8 * MaxTime cells of 32 bytes, up to
// limits.count_bytes), and with pins alone asks count_plans of the list
// with the pinned units of each side merged.
#pragma once

#include <cstdint>

#include "core/count_progress.h"
#include "core/sides.h"
#include "core/sinks.h"
#include "core/tape_constraints.h"
#include "core/wide_count.h"

namespace reelcalc {

// Every plan, in the listing order, until the sink says stop.
void search_plans_apart(const SongGroups& groups, bool in_order, PlanSink& sink,
                        const SidesLimits& limits = {});

// At most `best` plans (none when best <= 0), in the best order, until the
// sink says stop.
void best_plans_apart(const SongGroups& groups, bool in_order, std::int64_t best, PlanSink& sink,
                      const SidesLimits& limits = {});

// The exact number of plans.
WideCount count_plans_apart(const SongGroups& groups, bool in_order, const SidesLimits& limits = {},
                            CountProgress* progress = nullptr);

// The reference: every placement of every unit, each kept when it follows
// the rules, in the listing order (3^n).
void walk_all_plans_apart(const SongGroups& groups, bool in_order, PlanSink& sink);

}  // namespace reelcalc
