#include <algorithm>
#include <cstdint>
#include <string>

#include "best_fit.h"
#include "combination_count.h"
#include "combinations.h"
#include "sides.h"

// The combination stage: the console notices, the report head, and the
// question the run asks, answered through the report writer.
namespace reelcalc {
namespace {

// Counts the reported combinations (or two-sided plans), writes each block
// and applies the stop count, so that every search reports through the
// same rules.
class ReportingSink : public CombinationSink, public PlanSink {
 public:
  ReportingSink(ReportWriter& writer, std::int64_t stop_after_combo, const Output& report)
      : writer_(writer), stop_after_combo_(stop_after_combo), report_(report) {}

  bool take(Subset x, const int* tape, int z, int kept, TimeValue RunTime) override {
    writer_.write_combination(x, tape, z, kept, RunTime, ++combo_);
    return go_on();
  }

  bool take(Subset a, const int* tape_a, int za, TimeValue total_a, Subset b, const int* tape_b,
            int zb, TimeValue total_b) override {
    writer_.write_plan(a, tape_a, za, total_a, b, tape_b, zb, total_b, ++combo_);
    return go_on();
  }

 private:
  // A report that can no longer be written gains nothing from more search.
  bool go_on() const { return combo_ != stop_after_combo_ && !report_.failed(); }

  ReportWriter& writer_;
  std::int64_t stop_after_combo_;
  const Output& report_;
  std::int64_t combo_ = 0;
};

// How many blocks a best fit may write: a positive stop count cuts it too;
// other stop counts never match a count.
std::int64_t best_limit(const SongList& list, const SearchRequest& request) {
  return list.stop_after_combo > 0 ? std::min(request.best, list.stop_after_combo) : request.best;
}

// Both sides of the tape, for a list without negative times.
void plan_both_sides(const SongList& searched, const SearchRequest& request, SearchMethod method,
                     ReportWriter& writer, const Output& report) {
  switch (request.question) {
    case SearchRequest::Question::kCount:
      writer.write_count(count_plans(searched).decimal());
      return;
    case SearchRequest::Question::kBest: {
      const std::int64_t limit = best_limit(searched, request);
      ReportingSink sink(writer, limit, report);
      best_plans(searched, limit, sink);
      return;
    }
    case SearchRequest::Question::kList: {
      ReportingSink sink(writer, searched.stop_after_combo, report);
      if (method == SearchMethod::kFast) {
        search_plans(searched, sink);
      } else {
        walk_all_plans(searched, sink);
      }
      return;
    }
  }
}

}  // namespace

SongList with_gaps(const SongList& list, TimeValue gap) {
  SongList gapped = list;
  for (int k = 1; k <= gapped.number_of_songs; ++k) {
    TimeValue& d = gapped.All_Songs[k].SecondsDuration;
    d = add_saturated(d, gap);
  }
  gapped.MinTime = add_saturated(gapped.MinTime, gap);
  gapped.MaxTime = add_saturated(gapped.MaxTime, gap);
  return gapped;
}

void find_combinations(const SongList& list, bool short_format, std::string_view input_file,
                       std::string_view output_file, Output& console, Output& report,
                       SearchMethod method, const SearchRequest& request) {
  using Question = SearchRequest::Question;
  // The titles and the limits' texts come from the list as read; the search
  // sees the gaps folded into the times.
  const SongList gapped = request.gap != 0 ? with_gaps(list, request.gap) : SongList();
  const SongList& searched = request.gap != 0 ? gapped : list;
  ReportWriter writer(list, short_format, console, report, request.gap);
  if (list.number_of_stars != 0) {
    std::string notice = "The inputfile '";
    notice += input_file;
    notice += "' has at least one song marked with a '*'.\n";
    console.write(notice);
    writer.write_star_list();
  }
  if (writer.to_file()) {
    std::string notice = "\nWriting valid combinations to the file: ";
    notice += output_file;
    notice += '\n';
    console.write(notice);
    writer.write_input_name(input_file);
    // A count has no blocks to show progress for.
    if (request.question != Question::kCount) console.write("\nWriting combination:");
  }
  writer.write_limits();
  if (request.gap_given) writer.write_gap();

  if (request.sides) {
    plan_both_sides(searched, request, method, writer, report);
    return;
  }
  if (request.question == Question::kCount) {
    std::string count;
    append_decimal(count, count_subsets(searched, method));
    writer.write_count(count);
    return;
  }
  if (request.question == Question::kBest) {
    const std::int64_t limit = best_limit(list, request);
    ReportingSink sink(writer, limit, report);
    best_subsets(searched, limit, sink, method);
    return;
  }
  ReportingSink sink(writer, list.stop_after_combo, report);
  switch (method) {
    case SearchMethod::kFast:
      search_subsets(searched, sink);
      break;
    case SearchMethod::kPlainWalk:
      walk_all_subsets(searched, sink);
      break;
  }
}
}  // namespace reelcalc
