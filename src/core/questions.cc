/*
 * Routes a request to the search or count that answers it and returns digits for a count, or an
 * empty string once the blocks have gone to the sink. Control runs from answer_question, which
 * folds the gap into times and limits, through answer_on to the constrained or unconstrained
 * branch. Constraints turn the list into units first; unless the sides are told apart, the
 * unconstrained branch then runs over those units, with GroupBlocks translating its blocks back
 * into songs. The gap has to be folded in before grouping, so that a range of two songs carries
 * two gaps.
 */
#include "core/questions.h"

#include <vector>

#include "core/best_fit.h"
#include "core/combination_count.h"
#include "core/listing.h"
#include "core/plans_apart.h"
#include "core/sides.h"
#include "core/tape_constraints.h"
#include "core/wide_count.h"

namespace reelcalc {
namespace {

// The digits of a count of combinations (below 2^99), through the wide
// count's own decimal form.
std::string subset_count_digits(Subset count) {
  // Starts from the high 64 bits and moves them up by 64 in two steps, as a factor of 2^64 would
  // not fit in 64 bits; the second step adds the low half. For 2^64 + 5 the value goes 1, 2^32,
  // 2^64 + 5.
  WideCount wide(static_cast<std::uint64_t>(count >> 64));
  wide.multiply_add(std::uint64_t{1} << 32, 0);
  wide.multiply_add(std::uint64_t{1} << 32, static_cast<std::uint64_t>(count));
  return wide.decimal();
}

// The songs of units, highest first.
void unit_songs(const SongGroups& groups, const int* units, int count, std::vector<int>& songs) {
  // The result descends only if the units come highest first and their ranges don't overlap: units
  // covering 5..6 and then 1..2 give 6, 5, 2, 1.
  songs.clear();
  for (int i = 0; i < count; ++i) {
    for (int y = groups.last[units[i]]; y >= groups.first[units[i]]; --y) songs.push_back(y);
  }
}

// Hands on the blocks of a search over units as blocks of the list's songs.
class GroupBlocks : public BlockSink {
 public:
  // Both references are kept, so the groups and the sink must outlive this object.
  GroupBlocks(const SongGroups& groups, BlockSink& sink) : groups_(groups), sink_(sink) {}

  bool take(Subset subset, const int* units, int count, int, TimeValue RunTime) override {
    unit_songs(groups_, units, count, songs_a_);
    // The cast picks one base, because a plain call to take would be ambiguous between the two
    // bases of BlockSink. The song pointer holds only during the call, as the next block
    // overwrites songs_a_.
    return static_cast<CombinationSink&>(sink_).take(groups_.songs_subset(subset), songs_a_.data(),
                                                     static_cast<int>(songs_a_.size()), 0, RunTime);
  }

  bool take(Subset a, const int* units_a, int count_a, TimeValue total_a, Subset b,
            const int* units_b, int count_b, TimeValue total_b) override {
    unit_songs(groups_, units_a, count_a, songs_a_);
    unit_songs(groups_, units_b, count_b, songs_b_);
    return static_cast<PlanSink&>(sink_).take(
        groups_.songs_subset(a), songs_a_.data(), static_cast<int>(songs_a_.size()), total_a,
        groups_.songs_subset(b), songs_b_.data(), static_cast<int>(songs_b_.size()), total_b);
  }

 private:
  const SongGroups& groups_;
  BlockSink& sink_;
  std::vector<int> songs_a_, songs_b_;
};

// The questions of `request` over `searched` as it stands, its
// constraints left aside: each song alone, any song on either side.
std::string answer_unconstrained(const SongList& searched, const SearchRequest& request,
                                 std::int64_t best, SearchMethod method, BlockSink& sink,
                                 CountProgress* progress) {
  using Question = SearchRequest::Question;
  // Chooses between the two listing searches only; plan counts and best plans run the same way for
  // either method.
  const bool fast = method == SearchMethod::kFast;
  switch (request.question) {
    case Question::kCount:
      if (request.sides) return count_plans(searched, {}, progress).decimal();
      return subset_count_digits(count_combinations(searched, method, kDefaultCountCells,
                                                    kCombinationHalvesBytes, progress));
    case Question::kBest:
      if (request.sides) {
        best_plans(searched, best, sink);
      } else {
        best_combinations(searched, best, sink, method);
      }
      return "";
    case Question::kList:
      if (request.sides) {
        fast ? search_plans(searched, sink) : walk_all_plans(searched, sink);
      } else {
        fast ? search_combinations(searched, sink) : walk_all_subsets(searched, sink);
      }
      return "";
  }
  return "";
}

// The questions under constraints: the searches of today over the units
// (ranges kept together count as one song, pinned songs as required), and
// where the sides are told apart, the searches of plans apart.
std::string answer_constrained(const SongList& searched, const SearchRequest& request,
                               std::int64_t best, SearchMethod method, BlockSink& sink,
                               CountProgress* progress) {
  using Question = SearchRequest::Question;
  const bool fast = method == SearchMethod::kFast;
  const SongGroups groups = song_groups(searched, request.constraints);
  // Pins or a kept order matter here only when both sides are asked for; a one-sided request goes
  // on to the search over units.
  const bool apart = request.sides && request.constraints.sides_told_apart();
  const bool in_order = request.constraints.in_order;
  if (apart) {
    switch (request.question) {
      case Question::kCount:
        return count_plans_apart(groups, in_order, {}, progress).decimal();
      case Question::kBest:
        best_plans_apart(groups, in_order, best, sink);
        return "";
      case Question::kList:
        fast ? search_plans_apart(groups, in_order, sink)
             : walk_all_plans_apart(groups, in_order, sink);
        return "";
    }
    return "";
  }
  // Needed for listings and best fits, whose blocks name units. A count needs no translation,
  // since different choices of units are different choices of songs.
  GroupBlocks blocks(groups, sink);
  return answer_unconstrained(groups.units, request, best, method, blocks, progress);
}

std::string answer_on(const SongList& searched, const SearchRequest& request, std::int64_t best,
                      SearchMethod method, BlockSink& sink, CountProgress* progress) {
  if (request.constraints.any()) {
    return answer_constrained(searched, request, best, method, sink, progress);
  }
  return answer_unconstrained(searched, request, best, method, sink, progress);
}

}  // namespace

SongList with_gaps(const SongList& list, TimeValue gap) {
  SongList gapped = list;
  for (int k = 1; k <= gapped.number_of_songs; ++k) {
    // Songs are numbered from 1. With a gap of 5, songs of 100 and 200 become 105 and 205, and a
    // window of 300..310 becomes 305..315: the sum 310 fits just as the real 305 does.
    TimeValue& d = gapped.All_Songs[k].SecondsDuration;
    d = add_saturated(d, gap);
  }
  gapped.MinTime = add_saturated(gapped.MinTime, gap);
  gapped.MaxTime = add_saturated(gapped.MaxTime, gap);
  return gapped;
}

std::string answer_question(const SongList& list, const SearchRequest& request, std::int64_t best,
                            SearchMethod method, BlockSink& sink, CountProgress* progress) {
  if (request.gap == 0) return answer_on(list, request, best, method, sink, progress);
  // The gapped copy is a temporary that lasts until answer_on returns, so the searches may refer
  // to it but the sink must not keep hold of it.
  return answer_on(with_gaps(list, request.gap), request, best, method, sink, progress);
}

}  // namespace reelcalc
