#include <vector>

#include "core/sides.h"

namespace reelcalc {
namespace {

// The reference walk: every song on A, on B and off, in the listing order,
// and the rules checked on each whole assignment.
class PlainWalk {
 public:
  PlainWalk(const SongList& list, PlanSink& sink)
      : list_(list), sink_(sink), side_(list.number_of_songs + 1, 0) {}

  bool visit(int y) {
    if (y == 0) return check();
    for (int side : {1, 2, 0}) {
      side_[y] = side;
      if (!visit(y - 1)) return false;
    }
    return true;
  }

 private:
  bool check() {
    Subset x[3] = {0, 0, 0};
    TimeValue total[3] = {0, 0, 0};
    int z[3] = {0, 0, 0};
    for (int y = list_.number_of_songs; y >= 1; --y) {
      const int s = side_[y];
      if (s == 0 && list_.All_Songs[y].starred()) return true;
      x[s] |= Subset{1} << (y - 1);
      total[s] = add_saturated(total[s], list_.All_Songs[y].SecondsDuration);
      tape_[s][z[s]++] = y;
    }
    if (z[1] == 0 || z[2] == 0) return true;
    if (tape_[1][0] < tape_[2][0]) return true;  // the mirror of a plan
    for (int s : {1, 2}) {
      if (total[s] < list_.MinTime || total[s] > list_.MaxTime) return true;
    }
    return sink_.take(x[1], tape_[1], z[1], total[1], x[2], tape_[2], z[2], total[2]);
  }

  const SongList& list_;
  PlanSink& sink_;
  std::vector<int> side_;  // side_[y]: 1 for A, 2 for B, 0 for off
  int tape_[3][kMaxSongs];
};

}  // namespace

void walk_all_plans(const SongList& list, PlanSink& sink) {
  PlainWalk(list, sink).visit(list.number_of_songs);
}

}  // namespace reelcalc
