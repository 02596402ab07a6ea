/*
 * Routes each question to one search and brings the answer into a common form. answer_question
 * settles the gap first, so answer_on and the searches it calls work on plain sums of times.
 * Counts come back as digits; listings and best fits speak only through the sink.
 */
#include "core/questions.h"

#include "core/best_fit.h"
#include "core/combination_count.h"
#include "core/listing.h"
#include "core/plan_count.h"
#include "core/sides.h"

namespace reelcalc {
namespace {

// The digits of a count of combinations (below 2^99), through the wide
// count's own decimal form.
std::string subset_count_digits(Subset count) {
  // Multiplying by 2^32 twice lifts the high half by 64 bits, because 2^64 itself does not fit a
  // 64-bit factor. The low half must join in the second step, or it would be lifted too: 2^64 + 5
  // goes 1, 2^32, 2^64 + 5.
  PlanCount wide(static_cast<std::uint64_t>(count >> 64));
  wide.multiply_add(std::uint64_t{1} << 32, 0);
  wide.multiply_add(std::uint64_t{1} << 32, static_cast<std::uint64_t>(count));
  return wide.decimal();
}

std::string answer_on(const SongList& searched, const SearchRequest& request, std::int64_t best,
                      SearchMethod method, BlockSink& sink, CountProgress* progress) {
  using Question = SearchRequest::Question;
  // Steers listings only: the one-sided count and best fit take method itself, and the two-sided
  // ones ignore it.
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

}  // namespace

std::string answer_question(const SongList& list, const SearchRequest& request, std::int64_t best,
                            SearchMethod method, BlockSink& sink, CountProgress* progress) {
  if (request.gap == 0) return answer_on(list, request, best, method, sink, progress);
  return answer_on(with_gaps(list, request.gap), request, best, method, sink, progress);
}

}  // namespace reelcalc
