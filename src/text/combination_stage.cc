#include "text/combination_stage.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "core/best_fit.h"
#include "core/combination_count.h"
#include "core/combinations.h"
#include "core/sides.h"
#include "text/block_limit.h"
#include "text/decimal.h"
#include "text/notices.h"
#include "text/report.h"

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

// A ReportingSink that also keeps each block's songs, for a run that makes
// playlists of them. Apart, so that a plain report pays nothing for it.
class RecordingSink final : public ReportingSink {
 public:
  RecordingSink(ReportWriter& writer, std::int64_t stop_after_combo, const Output& report,
                std::vector<ReportedBlock>& blocks)
      : ReportingSink(writer, stop_after_combo, report), blocks_(blocks) {}

  bool take(Subset x, const int* tape, int z, int kept, TimeValue RunTime) override {
    const bool go_on = ReportingSink::take(x, tape, z, kept, RunTime);
    blocks_.push_back({ascending(tape, z), {}});
    return go_on;
  }

  bool take(Subset a, const int* tape_a, int za, TimeValue total_a, Subset b, const int* tape_b,
            int zb, TimeValue total_b) override {
    const bool go_on = ReportingSink::take(a, tape_a, za, total_a, b, tape_b, zb, total_b);
    blocks_.push_back({ascending(tape_a, za), ascending(tape_b, zb)});
    return go_on;
  }

 private:
  // The songs of a tape, which holds them highest first, as a block lists them.
  static std::vector<int> ascending(const int* tape, int z) {
    return std::vector<int>(std::reverse_iterator<const int*>(tape + z),
                            std::reverse_iterator<const int*>(tape));
  }

  std::vector<ReportedBlock>& blocks_;
};

// Hands `search` the sink the run asks for: one that keeps the blocks when
// `blocks` is given, else the plain one.
template <typename Search>
void report_through(ReportWriter& writer, std::int64_t limit, const Output& report,
                    std::vector<ReportedBlock>* blocks, Search search) {
  if (blocks != nullptr) {
    RecordingSink sink(writer, limit, report, *blocks);
    search(sink);
  } else {
    ReportingSink sink(writer, limit, report);
    search(sink);
  }
}

// Both sides of the tape, for a list without negative times.
void plan_both_sides(const SongList& searched, const SearchRequest& request, SearchMethod method,
                     ReportWriter& writer, const Output& report, std::vector<ReportedBlock>* blocks,
                     CountProgress* progress) {
  switch (request.question) {
    case SearchRequest::Question::kCount:
      writer.write_count(count_plans(searched, {}, progress).decimal());
      return;
    case SearchRequest::Question::kBest: {
      const std::int64_t limit = block_limit(searched, request);
      report_through(writer, limit, report, blocks,
                     [&](PlanSink& sink) { best_plans(searched, limit, sink); });
      return;
    }
    case SearchRequest::Question::kList: {
      report_through(writer, searched.stop_after_combo, report, blocks, [&](PlanSink& sink) {
        if (method == SearchMethod::kFast) {
          search_plans(searched, sink);
        } else {
          walk_all_plans(searched, sink);
        }
      });
      return;
    }
  }
}

}  // namespace

void find_combinations(const SongList& list, const RunSettings& settings, Output& console,
                       Output& report) {
  using Question = SearchRequest::Question;
  const SearchRequest& request = settings.request;
  const SearchMethod method = settings.method;
  // The titles and the limits' texts come from the list as read; the search
  // sees the gaps folded into the times.
  const SongList gapped = request.gap != 0 ? with_gaps(list, request.gap) : SongList();
  const SongList& searched = request.gap != 0 ? gapped : list;
  ReportWriter writer(list, settings.short_format, console, report, request.gap);
  if (list.number_of_stars != 0) {
    console.write(star_notice(settings.input_file));
    writer.write_star_list();
  }
  if (writer.to_file()) {
    console.write(report_file_notice(settings.output_file));
    writer.write_input_name(settings.input_file);
    // A count has no blocks to show progress for.
    if (request.question != Question::kCount) console.write(kProgressStart);
  }
  writer.write_limits();
  if (request.gap_given) writer.write_gap();

  if (request.sides) {
    plan_both_sides(searched, request, method, writer, report, settings.blocks, settings.progress);
    return;
  }
  if (request.question == Question::kCount) {
    std::string count;
    append_decimal(count, count_subsets(searched, method, kDefaultCountCells, kSubsetHalvesBytes,
                                        settings.progress));
    writer.write_count(count);
    return;
  }
  if (request.question == Question::kBest) {
    const std::int64_t limit = block_limit(list, request);
    report_through(writer, limit, report, settings.blocks,
                   [&](CombinationSink& sink) { best_subsets(searched, limit, sink, method); });
    return;
  }
  report_through(writer, list.stop_after_combo, report, settings.blocks,
                 [&](CombinationSink& sink) {
                   switch (method) {
                     case SearchMethod::kFast:
                       search_subsets(searched, sink);
                       break;
                     case SearchMethod::kPlainWalk:
                       walk_all_subsets(searched, sink);
                       break;
                   }
                 });
}
}  // namespace reelcalc
