// The question dispatcher: each question reaches the search that answers
// it, counts keep every digit past 64 bits, and the pauses are folded in.
#include "core/questions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/song_lists.h"

namespace reelcalc {
namespace {

using Question = SearchRequest::Question;

// Runs small song lists through answer_question() and checks both ways an answer comes back: as
// returned text for a count, and as blocks handed to a sink for a listing or the best fits. The
// sink copies the song numbers of each block and accepts every one. The listing then serves as the
// yardstick for the count and the best fits.
class CollectingSink : public BlockSink {
 public:
  bool take(Subset, const int* songs, int count, int, TimeValue total) override {
    blocks.push_back({std::vector<int>(songs, songs + count), {}});
    totals.push_back(total);
    return true;
  }
  bool take(Subset, const int* songs_a, int count_a, TimeValue total_a, Subset, const int* songs_b,
            int count_b, TimeValue) override {
    blocks.push_back({std::vector<int>(songs_a, songs_a + count_a),
                      std::vector<int>(songs_b, songs_b + count_b)});
    // Only side A's total is kept, so the check on totals below covers side A alone.
    totals.push_back(total_a);
    return true;
  }
  // Filled in step with totals: entry i of both describes the same block, and the second vector
  // stays empty for one side.
  std::vector<std::pair<std::vector<int>, std::vector<int>>> blocks;
  std::vector<TimeValue> totals;
};

// Sets gap but leaves gap_given at its default.
SearchRequest asking(Question question, bool sides = false, std::int64_t best = 0,
                     TimeValue gap = 0) {
  SearchRequest request;
  request.question = question;
  request.sides = sides;
  request.best = best;
  request.gap = gap;
  return request;
}

TEST(AnswerQuestion, ACountPastSixtyFourBitsKeepsEveryDigit) {
  // 99 songs of no time in a window of nothing: every subset but the empty one.
  const SongList list = reelcalc_test::numbered_list(std::vector<TimeValue>(99, 0), 0, 0);
  CollectingSink sink;
  // 2^99 - 1, one less than the number of subsets of 99 songs.
  EXPECT_EQ(answer_question(list, asking(Question::kCount), 0, SearchMethod::kFast, sink),
            "633825300114114700748351602687");
  EXPECT_TRUE(sink.blocks.empty());
}

TEST(AnswerQuestion, EveryQuestionAgreesWithTheListing) {
  // Both sides can fit: 60 + 150 = 210 and 90 + 120 + 45 = 255.
  const SongList list = reelcalc_test::numbered_list({60, 90, 120, 150, 45}, 200, 300);
  for (bool sides : {false, true}) {
    for (TimeValue gap : {0, 5}) {
      SCOPED_TRACE(std::to_string(sides) + " gap " + std::to_string(gap));
      for (SearchMethod method : {SearchMethod::kFast, SearchMethod::kPlainWalk}) {
        CollectingSink listed;
        EXPECT_EQ(answer_question(list, asking(Question::kList, sides, 0, gap), 0, method, listed),
                  "");
        CollectingSink counted;
        EXPECT_EQ(
            answer_question(list, asking(Question::kCount, sides, 0, gap), 0, method, counted),
            std::to_string(listed.blocks.size()));
        CollectingSink best;
        answer_question(list, asking(Question::kBest, sides, 2, gap), 2, method, best);
        // A listing with fewer than two blocks gives all it has.
        EXPECT_EQ(best.blocks.size(), std::min<std::size_t>(2, listed.blocks.size()));
        // The pauses count: one more than the songs have between them.
        for (std::size_t i = 0; i < listed.blocks.size(); ++i) {
          TimeValue songs = 0;
          for (int song : listed.blocks[i].first) songs += list.All_Songs[song].SecondsDuration;
          // Songs of 60, 90 and 120 with a gap of 5 must total 270 + 3 * 5 = 285, although only
          // two pauses lie between them.
          EXPECT_EQ(listed.totals[i],
                    songs + gap * static_cast<TimeValue>(listed.blocks[i].first.size()));
        }
      }
    }
  }
}

}  // namespace
}  // namespace reelcalc
