// What the ways of listing and choosing two-sided plans share: the walk
// over the songs in the listing order, the tests that prune it, and the
// choice of the tables those tests rest on.
#pragma once

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "core/pair_tables.h"
#include "core/side_bounds.h"
#include "core/side_index.h"
#include "core/sides.h"
#include "core/targets.h"

namespace reelcalc {
namespace plan_walk {

// A side's total as the rules add it.
inline TimeValue saturated_total(__int128 sum) { return SideBounds::saturated_total(sum); }

// Whether no plan can pass the window at all, whatever the songs.
inline bool no_plan_fits(const SongList& list) {
  return list.number_of_songs < 2 || list.MinTime > list.MaxTime || list.MaxTime < 0;
}

// The songs as the walks read them.
struct SongsToPlace {
  explicit SongsToPlace(const SongList& list)
      : n(list.number_of_songs), duration(n + 1), starred(n + 1) {
    for (int y = 1; y <= n; ++y) {
      duration[y] = list.All_Songs[y].SecondsDuration;
      starred[y] = list.All_Songs[y].starred();
    }
  }
  int n;
  std::vector<TimeValue> duration;
  std::vector<bool> starred;
};

// The walk over songs n..1 in the listing order: each song on A, on B, or
// off the tape, entering a branch only when `Test` says songs y-1..1 may
// still finish a plan from there. Test::add_song(side, d, out) sets out to the
// side's index with a song of d seconds added, or returns false when that
// side can no longer end in the window. Test::can_finish(0, a, b) must be
// exact, so every plan handed on follows the rules; with an exact test at
// every j, every branch entered ends in one. Side B takes a song only once
// A has one, which keeps the highest song of a plan on A.
template <typename Test>
class PlanWalk {
 public:
  PlanWalk(const SongsToPlace& songs, const Test& test, PlanSink& sink)
      : songs_(songs), test_(test), sink_(sink), tape_a_(songs.n), tape_b_(songs.n) {}

  // Returns false once the sink has ended the search.
  bool run() {
    if (!test_.can_finish(songs_.n, 0, 0)) return true;
    return visit(songs_.n, 0, 0, 0, 0);
  }

 private:
  using Index = typename Test::Index;

  bool visit(int y, Index a, Index b, Subset xa, Subset xb) {
    if (y == 0) {
      return sink_.take(xa, tape_a_.data(), za_, total(a), xb, tape_b_.data(), zb_, total(b));
    }
    const TimeValue d = songs_.duration[y];
    const Subset bit = Subset{1} << (y - 1);
    Index on_a, on_b;
    if (test_.add_song(a, d, on_a) && test_.can_finish(y - 1, on_a, b)) {
      tape_a_[za_++] = y;
      if (!visit(y - 1, on_a, b, xa | bit, xb)) return false;
      --za_;
    }
    if (a != 0) {
      if (test_.add_song(b, d, on_b) && test_.can_finish(y - 1, a, on_b)) {
        tape_b_[zb_++] = y;
        if (!visit(y - 1, a, on_b, xa, xb | bit)) return false;
        --zb_;
      }
    }
    if (!songs_.starred[y] && test_.can_finish(y - 1, a, b)) return visit(y - 1, a, b, xa, xb);
    return true;
  }

  static TimeValue total(Index side) { return saturated_total(side - 1); }

  const SongsToPlace& songs_;
  const Test& test_;
  PlanSink& sink_;
  std::vector<int> tape_a_, tape_b_;
  int za_ = 0, zb_ = 0;
};

// The exact test from the tables of pairs: some addition the songs left can
// make lands both sides on the targets.
class TableTest {
 public:
  using Index = SideIndex;

  TableTest(const PairTables& pairs, const Targets& targets) : pairs_(pairs), targets_(targets) {}

  bool add_song(Index side, TimeValue d, Index& out) const {
    if (d >= pairs_.last_index()) return false;  // keeps the sum below from wrapping
    out = index_with_song(side, d);
    return out <= pairs_.last_index();
  }

  bool can_finish(int j, Index a, Index b) const {
    const Targets& t = targets_;
    if (pairs_.any(j, additions_into(a, t.a_lo, t.a_hi), additions_into(b, t.b_lo, t.b_hi))) {
      return true;
    }
    // Targets that are their own mirror need no second look.
    if (t.sides_alike()) return false;
    return pairs_.any(j, additions_into(a, t.b_lo, t.b_hi), additions_into(b, t.a_lo, t.a_hi));
  }

 private:
  const PairTables& pairs_;
  Targets targets_;
};

// The test without the tables of pairs: the bounds, aimed at the targets
// and their mirror.
class BoundsTest {
 public:
  using Index = SideBounds::Index;

  BoundsTest(const SideBounds& bounds, const Targets& targets)
      : bounds_(bounds), targets_(targets) {}

  bool add_song(Index side, TimeValue d, Index& out) const {
    return bounds_.add_song(side, d, out);
  }

  bool can_finish(int j, Index a, Index b) const {
    return bounds_.can_finish(j, a, b, targets_) ||
           (!targets_.sides_alike() && bounds_.can_finish(j, a, b, targets_.mirror()));
  }

 private:
  const SideBounds& bounds_;
  Targets targets_;
};

// Lists of at most kFewSongs songs have at most 3^kFewSongs ways to place
// them, fewer than the bits of a table past kFewSongsTableBytes.
inline constexpr int kFewSongs = 12;
inline constexpr std::size_t kFewSongsTableBytes = std::size_t{16} << 20;

// Whether a table of `bytes` is within the limit and pays for itself: a few
// songs under a window of hours are placed every way sooner than a table of
// tens of megabytes is built.
inline bool table_pays_off(const SongList& list, std::size_t bytes, const SidesLimits& limits) {
  return bytes <= limits.table_bytes &&
         (list.number_of_songs > kFewSongs || bytes <= kFewSongsTableBytes);
}

// The pair tables of the list (every row, or the last one only), or none
// when they would not pay off or the system has no room for them.
inline std::unique_ptr<const PairTables> pair_tables(
    const SongList& list, const SidesLimits& limits,
    PairTables::Keep keep = PairTables::Keep::kEveryRow) {
  if (!table_pays_off(list, PairTables::bytes_needed(list.number_of_songs, list.MaxTime, keep),
                      limits)) {
    return nullptr;
  }
  try {
    return std::make_unique<const PairTables>(list, keep);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The whole window as targets: only totals from 0 up can occur.
inline Targets window_targets(const SongList& list) {
  const TimeValue lo = std::max<TimeValue>(list.MinTime, 0);
  return {lo, list.MaxTime, lo, list.MaxTime};
}

}  // namespace plan_walk
}  // namespace reelcalc
