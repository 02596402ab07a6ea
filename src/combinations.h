// The combination search: which subsets of the songs fit the window and
// hold every required song, in the order they are reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "report.h"
#include "song_list.h"

namespace reelcalc {

// Receives the qualifying subsets, highest subset number first.
class CombinationSink {
 public:
  virtual ~CombinationSink() = default;
  // x is the subset; tape[0..z-1] holds its song numbers in descending order
  // and RunTime their total. The first `kept` records are known to be those
  // of the last call (0 when nothing is known), so that a writer need not
  // look at them again. Returns false to end the search.
  virtual bool take(Subset x, const int* tape, int z, int kept, TimeValue RunTime) = 0;
};

// 2^number_of_songs - 1: the subset of all songs, and how many non-empty
// subsets there are.
Subset all_songs_subset(int number_of_songs);

// The reference search: visits every subset number from the subset of all
// songs down to 1. Each is decoded from its highest song down; decoding stops
// as soon as the running total exceeds MaxTime, and such a subset fails. A
// subset qualifies when MinTime <= total <= MaxTime and it holds every
// starred song. Its cost doubles with every song.
void walk_all_subsets(const SongList& list, CombinationSink& sink);

// The fast search: reports exactly the subsets walk_all_subsets reports,
// with the same totals, in the same order, and stops where it stops. It
// skips every branch that cannot hold a qualifying subset; with
// non-negative times (and a MaxTime below about 90 hours) every branch it
// enters holds one, so its cost follows the size of the report rather than
// 2^number_of_songs. Other lists rest on a table of remembered states of
// memo_slots entries (a power of two; 2^18 take 4 MiB), which tests shrink
// to try the fallback for states it has no room for.
constexpr std::size_t kDefaultMemoSlots = std::size_t{1} << 18;
void search_subsets(const SongList& list, CombinationSink& sink,
                    std::size_t memo_slots = kDefaultMemoSlots);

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
};

// The list as the search sees it with `gap` seconds between two songs: each
// song's time and both limits plus the gap, so that the k songs of a subset
// add up to their times plus (k - 1) gaps plus one more, and the window
// moves by that one. Sums saturate as the walk's do.
SongList with_gaps(const SongList& list, TimeValue gap);

enum class SearchMethod {
  kFast,       // search_subsets
  kPlainWalk,  // walk_all_subsets, the reference
};

// The combination stage: the console notices, the report head, then every
// qualifying subset as a report block, counted from 1, until the search
// ends or the stop count is reached.
void find_combinations(const SongList& list, bool short_format, std::string_view input_file,
                       std::string_view output_file, Output& console, Output& report,
                       SearchMethod method = SearchMethod::kFast,
                       const SearchRequest& request = SearchRequest());

}  // namespace reelcalc
