// The blocks the page draws are the report's blocks: the same songs on the
// same sides with the same totals, in the same order, cut at the same stop
// count, for every question that has blocks.
#include "web/plan_blocks.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "text/output.h"
#include "text/song_list_reader.h"
#include "text/time_values.h"
#include "text/write_report.h"

namespace reelcalc {
namespace {

// Each block as text: "A 22:57: 2 3 4 | B 22:57: 1 5" (songs lowest first).
std::vector<std::string> blocks_of_report(const std::string& report) {
  // Lines before the first dashed rule are dropped, since no block is open yet. Each rule opens an
  // empty string, which the total and song lines below it fill in report order.
  std::vector<std::string> blocks;
  std::istringstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "------------------------------") {
      blocks.emplace_back();
      continue;
    }
    if (blocks.empty()) continue;
    std::string& block = blocks.back();
    // The three heads start differently, so a line matches at most one. A one-sided total is
    // labelled "A " as well, matching what blocks_of_feed writes for its first side.
    for (const char* head :
         {"Total time of ", "Side A, total time of ", "Side B, total time of "}) {
      if (line.rfind(head, 0) != 0) continue;
      if (!block.empty()) block += " | ";
      // The total is the text between the head and the first tab. Without a tab, the huge count
      // makes substr take the rest of the line.
      block += std::string(line.rfind("Side B", 0) == 0 ? "B " : "A ") +
               line.substr(std::string(head).size(), line.find('\t') - std::string(head).size()) +
               ":";
    }
    // "Song (" is six characters long, so "Song (12)" yields "12".
    if (line.rfind("Song (", 0) == 0) block += " " + line.substr(6, line.find(')') - 6);
  }
  return blocks;
}

// Rebuilds the same text from the numbers handed to the feed. A block is its side count, then for
// each side its total, its song count n and n song numbers: 2, total, 3, 2, 3, 4, total, 2, 1, 5
// gives "A …: 2 3 4 | B …: 1 5".
std::vector<std::string> blocks_of_feed(const SongList& list, const SearchRequest& request) {
  std::vector<std::string> blocks;
  BlockFeed feed;
  // Waiting for three blocks lets one batch carry several, so the walk below must find each
  // block's end from its counts.
  feed.due = [](std::int64_t blocks_in_batch) { return blocks_in_batch >= 3; };
  feed.take = [&](const BlockBatch& batch) {
    for (std::size_t at = 0; at < batch.size();) {
      std::string block;
      const int sides = static_cast<int>(batch[at++]);
      for (int s = 0; s < sides; ++s) {
        if (s) block += " | ";
        block += std::string(s ? "B " : "A ") +
                 format_total_time(static_cast<TimeValue>(batch[at])) + ":";
        const int n = static_cast<int>(batch[at + 1]);
        for (int i = 0; i < n; ++i)
          block += " " + std::to_string(static_cast<int>(batch[at + 2 + i]));
        // Steps over the total, the count and the n songs, to the next side or the next block's
        // side count.
        at += 2 + n;
      }
      blocks.push_back(block);
    }
    // True lets the search go on; false would end it early.
    return true;
  };
  EXPECT_EQ(plan_blocks(list, request, feed), "");
  return blocks;
}

SongList read(const std::string& text) {
  std::istringstream in(text);
  SongList list;
  EXPECT_EQ(read_song_list(in, list), ReadStatus::kOk);
  return list;
}

// Repeatable lengths from 60 to 299 seconds: song 1 with seed 1 gives 112648 % 240 = 88, so 148
// seconds.
std::string songs(int n, int seed) {
  std::string text;
  for (int k = 1; k <= n; ++k) {
    int seconds = 60 + (seed * 7919 + k * 104729) % 240;
    text += "Song " + std::to_string(k) + "\n" + format_total_time(seconds) + "\n";
  }
  return text;
}

TEST(PlanBlocks, AreTheReportsBlocks) {
  using Question = SearchRequest::Question;
  struct Case {
    const char* label;
    std::string list;
    Question question;
    std::int64_t best;
    bool sides;
    TimeValue gap;
  };
  const std::string twelve = songs(12, 1);
  const std::string eight = songs(8, 2);
  // The star lands before "Song 1" alone, the first title after the three heading lines.
  const std::string starred = "0\n9:00\n10:00\n" + songs(9, 3).insert(0, "*");
  const Case cases[] = {
      {"listing", "0\n10:00\n12:00\n" + twelve, Question::kList, 0, false, 0},
      {"listing, stop 7", "7\n10:00\n12:00\n" + twelve, Question::kList, 0, false, 0},
      {"best 5", "0\n10:00\n12:00\n" + twelve, Question::kBest, 5, false, 0},
      {"best 5, stop 3", "3\n10:00\n12:00\n" + twelve, Question::kBest, 5, false, 0},
      {"best 4, stop -2", "-2\n10:00\n12:00\n" + twelve, Question::kBest, 4, false, 0},
      {"listing with a pause", "0\n10:00\n12:00\n" + twelve, Question::kList, 0, false, 5},
      {"a required song", starred, Question::kList, 0, false, 0},
      {"both sides", "0\n9:00\n10:30\n" + eight, Question::kList, 0, true, 0},
      {"both sides, stop 4", "4\n9:00\n10:30\n" + eight, Question::kList, 0, true, 0},
      {"both sides, best 6, pause", "0\n9:00\n10:30\n" + eight, Question::kBest, 6, true, 3},
      {"both sides, best 9, stop 2", "2\n9:00\n10:30\n" + eight, Question::kBest, 9, true, 0},
  };
  for (const Case& c : cases) {
    SongList list = read(c.list);
    SearchRequest request;
    request.question = c.question;
    request.best = c.best;
    request.sides = c.sides;
    request.gap = c.gap;
    // A gap of 0 in the table stands for no gap given.
    request.gap_given = c.gap != 0;
    RunSettings settings;
    settings.input_file = "LIST.TXT";
    settings.request = request;
    Output console;
    write_report(list, settings, console, console);
    const std::vector<std::string> expected = blocks_of_report(console.text());
    // Two empty lists would compare equal, so a case without blocks must fail here.
    EXPECT_FALSE(expected.empty()) << c.label << ": the case has no blocks";
    EXPECT_EQ(blocks_of_feed(list, request), expected) << c.label;
  }
}

TEST(PlanBlocks, CountAnswersWithItsDigitsAndNoBlocks) {
  SongList list = read("0\n9:00\n10:30\n" + songs(8, 2));
  SearchRequest request;
  request.question = SearchRequest::Question::kCount;
  for (bool sides : {false, true}) {
    request.sides = sides;
    BlockFeed feed;
    int batches = 0;
    feed.due = [](std::int64_t) { return true; };
    feed.take = [&](const BlockBatch&) { return ++batches, true; };
    RunSettings settings;
    settings.input_file = "LIST.TXT";
    settings.request = request;
    Output console;
    write_report(list, settings, console, console);
    const std::string count = plan_blocks(list, request, feed);
    // The newline after the digits keeps a count of 12 from matching a report that says 123.
    EXPECT_NE(console.text().find("Combinations within the window: " + count + "\n"),
              std::string::npos)
        << (sides ? "both sides" : "one side") << ": " << count;
    EXPECT_EQ(batches, 0);
  }
}

TEST(PlanBlocks, AFeedThatSaysStopEndsTheSearch) {
  SongList list = read("0\n10:00\n12:00\n" + songs(12, 1));
  SearchRequest request;
  BlockFeed feed;
  int batches = 0;
  feed.due = [](std::int64_t) { return true; };
  // True for the first batch, false for the second; a search that ran on would raise the count to
  // 3.
  feed.take = [&](const BlockBatch&) { return ++batches < 2; };
  plan_blocks(list, request, feed);
  EXPECT_EQ(batches, 2);
}

}  // namespace
}  // namespace reelcalc
