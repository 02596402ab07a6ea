/*
 * Tabulates the total, count and tape of each subset of the lowest songs, then sorts the subsets
 * holding all their stars by total, so the fast search can cut out a window by binary search.
 */
#include "core/leaf_choices.h"

#include <algorithm>

namespace reelcalc {

LeafChoices::LeafChoices(const std::vector<TimeValue>& duration, const std::vector<bool>& starred,
                         TimeValue MaxTime) {
  const int n = static_cast<int>(duration.size()) - 1;
  songs = std::min(n, kMostSongs);
  unsigned stars = 0;
  for (int y = 1; y <= songs; ++y) {
    if (starred[y]) stars |= 1u << (y - 1);
  }
  const unsigned choices = 1u << songs;
  total.assign(choices, 0);
  count.assign(choices, 0);
  tape.assign(choices, {});
  std::vector<unsigned> order;
  for (unsigned choice = 0; choice < choices; ++choice) {
    TimeValue sum = 0;
    int record = 0;
    for (int y = songs; y >= 1; --y) {
      if ((choice >> (y - 1) & 1) == 0) continue;
      tape[choice][record++] = y;
      // Past MaxTime the exact total no longer matters.
      sum = std::min(add_saturated(sum, duration[y]), MaxTime + 1);
    }
    // A capped total sorts at MaxTime + 1; visit_leaves stops before hi + 1, which is never
    // larger, so it skips the choice.
    total[choice] = sum;
    count[choice] = static_cast<std::uint8_t>(record);
    // With songs 1 and 3 starred, stars is 5: choice 7 passes, choice 6 gives 4 and fails.
    if ((choice & stars) == stars) order.push_back(choice);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](unsigned a, unsigned b) { return total[a] < total[b]; });
  sorted_choice.assign(order.begin(), order.end());
  for (unsigned choice : order) sorted_total.push_back(total[choice]);
}

}  // namespace reelcalc
