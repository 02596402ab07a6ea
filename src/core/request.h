// What a run asks of the planning core: the question, the pause between
// songs, whether both sides are planned, and the shape the tape must keep.
#pragma once

#include <cstdint>

#include "core/song_list.h"
#include "core/tape_constraints.h"

namespace reelcalc {

// What a run asks of the search beyond listing every combination: the
// options given after the song list.
struct SearchRequest {
  enum class Question {
    kList,   // every qualifying combination, in descending subset number
    kBest,   // the `best` combinations with the greatest totals first
    kCount,  // only how many qualify
  };
  Question question = Question::kList;
  std::int64_t best = 0;  // with kBest: how many at most (the stop count may cut it further)
  // Seconds of pause between two songs that follow each other on a side: a
  // combination of k songs lasts the sum of their times plus (k - 1) * gap.
  TimeValue gap = 0;
  bool gap_given = false;  // the report head names the gap only when it was asked for
  // Plan both sides of the tape at once; the list holds no negative time.
  bool sides = false;
  // The order kept across the tape, songs kept together or pinned to a side.
  TapeConstraints constraints;
  bool together_from_albums = false;  // the report head names the ranges as albums
};

enum class SearchMethod {
  kFast,       // the searches that skip what cannot qualify
  kPlainWalk,  // every subset (or every placement of every song), the reference
};

}  // namespace reelcalc
