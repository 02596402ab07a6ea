#include <new>

#include "core/plan_count_halves.h"
#include "core/plan_count_table.h"
#include "core/reachable_max_time.h"
#include "core/sides.h"
#include "core/wide_count.h"

namespace reelcalc {
namespace {

// Steps of the table that take a few milliseconds.
constexpr double kSmallTable = 1e6;

}  // namespace

WideCount count_plans(const SongList& given, const SidesLimits& limits, CountProgress* progress,
                      PlanCountMethod method) {
  const SongList list = in_common_units(with_reachable_max_time(given));
  const int n = list.number_of_songs;
  if (n < 2 || list.MinTime > list.MaxTime || list.MaxTime < 0) return WideCount();
  const PlanTable table = plan_table(list, limits.count_bytes);
  if (method == PlanCountMethod::kCheapest) {
    // A table that costs little beside measuring the halves' cells on bit
    // rows of pairs of totals is not worth measuring them for.
    const double measuring =
        static_cast<double>(n) * (list.MaxTime + 1.0) * (list.MaxTime + 1.0) / 64;
    const bool small = table.fits() && table.steps <= std::max(kSmallTable, 4 * measuring);
    method = small || (table.fits() && table.steps <= plan_halves_work(list, limits.count_bytes))
                 ? PlanCountMethod::kTable
                 : PlanCountMethod::kHalves;
  }
  WideCount halves;
  if (method == PlanCountMethod::kHalves &&
      count_plans_by_halves(list, limits.count_bytes, progress, halves)) {
    return halves;
  }
  if (method != PlanCountMethod::kWalk && table.fits()) {
    try {
      return count_plans_by_table(list, table, progress);
    } catch (const std::bad_alloc&) {
      // No room for the table after all: the listing can still be counted.
    }
  }
  PlanWalkCounter sink(n, progress);
  search_plans(list, sink, limits);
  return sink.count();
}

}  // namespace reelcalc
