/*
 * Runs the search for a request and flattens each block it reports into a row of numbers. Rows
 * gather in one batch, which goes to the feed whenever the feed calls it due. The sink's return
 * value carries a refusal by the feed, or the limit being reached, back to the search.
 */
#include "web/plan_blocks.h"

#include "core/questions.h"
#include "text/block_limit.h"

namespace reelcalc {
namespace {

class BatchSink : public BlockSink {
 public:
  BatchSink(std::int64_t limit, TimeValue gap, BlockFeed& feed)
      : limit_(limit), gap_(gap), feed_(feed) {}

  bool take(Subset, const int* songs, int count, int, TimeValue RunTime) override {
    batch_.push_back(1);
    add_side(songs, count, RunTime);
    return next();
  }

  bool take(Subset, const int* songs_a, int count_a, TimeValue total_a, Subset, const int* songs_b,
            int count_b, TimeValue total_b) override {
    batch_.push_back(2);
    add_side(songs_a, count_a, total_a);
    add_side(songs_b, count_b, total_b);
    return next();
  }

  // Hands over what is left; false when the feed wants no more.
  bool finish() {
    // Stopping at the limit leaves stopped_ false, so the remainder still goes out; after a
    // refusal the feed is not called again.
    if (batch_.empty() || stopped_) return !stopped_;
    return send();
  }

 private:
  // The totals the search hands over count one pause more than the songs
  // have between them (see with_gaps).
  void add_side(const int* songs, int count, TimeValue total) {
    // With a gap of 5, a total of 165 goes out as 160.
    batch_.push_back(static_cast<double>(total - gap_));
    batch_.push_back(count);
    // Walks backwards, so songs 7, 4, 2 go out as 2, 4, 7.
    for (int i = count - 1; i >= 0; --i) batch_.push_back(songs[i]);
  }

  bool next() {
    ++blocks_;
    ++in_batch_;
    if (feed_.due(in_batch_) && !send()) return false;
    // blocks_ is at least 1 here, so a limit of 0 or less never matches and sets no bound.
    return blocks_ != limit_;
  }

  bool send() {
    bool more = feed_.take(batch_);
    batch_.clear();
    in_batch_ = 0;
    stopped_ = !more;
    return more;
  }

  std::int64_t limit_;
  TimeValue gap_;
  BlockFeed& feed_;
  BlockBatch batch_;
  std::int64_t blocks_ = 0;
  std::int64_t in_batch_ = 0;
  bool stopped_ = false;
};

}  // namespace

std::string plan_blocks(const SongList& list, const SearchRequest& request, BlockFeed& feed) {
  const std::int64_t limit = block_limit(list, request);
  BatchSink sink(limit, request.gap, feed);
  std::string count = answer_question(list, request, limit, SearchMethod::kFast, sink);
  if (request.question != SearchRequest::Question::kCount) sink.finish();
  return count;
}

}  // namespace reelcalc
