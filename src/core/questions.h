// Which search answers which question of a run: the listing, the best fits
// and the count, of one side or of both. The report and the page's plans
// both ask here, so that they answer alike.
#pragma once

#include <cstdint>
#include <string>

#include "core/count_progress.h"
#include "core/request.h"
#include "core/sinks.h"
#include "core/song_list.h"

namespace reelcalc {

// Receives the blocks of a listing or of the best fits: combinations for
// one side, plans for both.
class BlockSink : public CombinationSink, public PlanSink {};

// The list as the search sees it with `gap` seconds between two songs: each
// song's time and both limits plus the gap, so that the k songs of a subset
// add up to their times plus (k - 1) gaps plus one more, and the window
// moves by that one. Sums saturate as the walk's do.
SongList with_gaps(const SongList& list, TimeValue gap);

// Answers `request` on `list` (as read: the pauses between songs are folded
// into its times here). A listing or a best fit hands its blocks to `sink`
// and returns ""; `best` is how many blocks a best fit looks for (see
// block_limit). A count hands over nothing and returns its decimal digits,
// telling `progress` (when not null) how far it has come. `method` picks
// the searches of one side; both sides are listed by the fast search unless
// it is the plain walk.
std::string answer_question(const SongList& list, const SearchRequest& request, std::int64_t best,
                            SearchMethod method, BlockSink& sink,
                            CountProgress* progress = nullptr);

}  // namespace reelcalc
