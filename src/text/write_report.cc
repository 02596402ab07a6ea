#include "text/write_report.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "core/questions.h"
#include "text/block_limit.h"
#include "text/notices.h"
#include "text/report.h"

namespace reelcalc {
namespace {

// Counts the reported combinations (or two-sided plans), writes each block
// and applies the stop count, so that every search reports through the
// same rules.
class ReportingSink : public BlockSink {
 public:
  ReportingSink(ReportWriter& writer, std::int64_t stop_after_combo, const Output& report)
      : writer_(writer), stop_after_combo_(stop_after_combo), report_(report) {}

  bool take(Subset subset, const int* songs, int count, int unchanged, TimeValue RunTime) override {
    writer_.write_combination(subset, songs, count, unchanged, RunTime, ++reported_);
    return go_on();
  }

  bool take(Subset a, const int* songs_a, int count_a, TimeValue total_a, Subset b,
            const int* songs_b, int count_b, TimeValue total_b) override {
    writer_.write_plan(a, songs_a, count_a, total_a, b, songs_b, count_b, total_b, ++reported_);
    return go_on();
  }

 private:
  // A report that can no longer be written gains nothing from more search.
  bool go_on() const { return reported_ != stop_after_combo_ && !report_.failed(); }

  ReportWriter& writer_;
  std::int64_t stop_after_combo_;
  const Output& report_;
  std::int64_t reported_ = 0;
};

// A ReportingSink that also keeps each block's songs, for a run that makes
// playlists of them. Apart, so that a plain report pays nothing for it.
class RecordingSink final : public ReportingSink {
 public:
  RecordingSink(ReportWriter& writer, std::int64_t stop_after_combo, const Output& report,
                std::vector<ReportedBlock>& blocks)
      : ReportingSink(writer, stop_after_combo, report), blocks_(blocks) {}

  bool take(Subset subset, const int* songs, int count, int unchanged, TimeValue RunTime) override {
    const bool go_on = ReportingSink::take(subset, songs, count, unchanged, RunTime);
    blocks_.push_back({ascending(songs, count), {}});
    return go_on;
  }

  bool take(Subset a, const int* songs_a, int count_a, TimeValue total_a, Subset b,
            const int* songs_b, int count_b, TimeValue total_b) override {
    const bool go_on =
        ReportingSink::take(a, songs_a, count_a, total_a, b, songs_b, count_b, total_b);
    blocks_.push_back({ascending(songs_a, count_a), ascending(songs_b, count_b)});
    return go_on;
  }

 private:
  // Songs held highest first, in the order a block lists them.
  static std::vector<int> ascending(const int* songs, int count) {
    return std::vector<int>(std::reverse_iterator<const int*>(songs + count),
                            std::reverse_iterator<const int*>(songs));
  }

  std::vector<ReportedBlock>& blocks_;
};

}  // namespace

void write_report(const SongList& list, const RunSettings& settings, Output& console,
                  Output& report) {
  using Question = SearchRequest::Question;
  const SearchRequest& request = settings.request;
  ReportWriter writer(list, settings.short_format, console, report, request.gap);
  if (list.number_of_stars != 0) {
    console.write(star_notice(settings.input_file));
    writer.write_star_list();
  }
  if (writer.to_file()) {
    console.write(report_file_notice(settings.output_file));
    writer.write_input_name(settings.report_input_file.empty() ? settings.input_file
                                                               : settings.report_input_file);
    // A count has no blocks to show progress for.
    if (request.question != Question::kCount) console.write(kProgressStart);
  }
  writer.write_limits();
  if (request.gap_given) writer.write_gap();
  writer.write_constraints(request);

  const std::int64_t limit = block_limit(list, request);
  std::string count;
  if (settings.blocks != nullptr) {
    RecordingSink sink(writer, limit, report, *settings.blocks);
    count = answer_question(list, request, limit, settings.method, sink, settings.progress);
  } else {
    ReportingSink sink(writer, limit, report);
    count = answer_question(list, request, limit, settings.method, sink, settings.progress);
  }
  if (request.question == Question::kCount) writer.write_count(count);
}

}  // namespace reelcalc
