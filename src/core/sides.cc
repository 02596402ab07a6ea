// The listing of both sides: the plans in the listing order, walked over
// the pair tables where they fit and over the side bounds where not.
#include "core/sides.h"

#include <vector>

#include "core/plan_walk.h"
#include "core/reachable_max_time.h"

namespace reelcalc {

using namespace plan_walk;

void search_plans(const SongList& given, PlanSink& sink, const SidesLimits& limits) {
  const SongList list = with_reachable_max_time(given);
  if (no_plan_fits(list)) return;
  const SongsToPlace songs(list);
  if (const auto pairs = pair_tables(list, limits)) {
    const TableTest test(*pairs, window_targets(list));
    PlanWalk<TableTest>(songs, test, sink).run();
  } else {
    const SideBounds bounds(list, limits.table_bytes);
    const BoundsTest test(bounds, window_targets(list));
    PlanWalk<BoundsTest>(songs, test, sink).run();
  }
}

}  // namespace reelcalc
