// write_report for every question beyond the plain listing (the
// best fits, the count, a gap between songs, two sides) against the plain
// model of tests/support/reference_run.h: many generated lists, and the whole
// console and report of both compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/listing.h"
#include "support/random_lists.h"
#include "support/reference_run.h"
#include "support/run_settings.h"
#include "support/song_lists.h"
#include "support/text_diff.h"
#include "text/report.h"
#include "text/song_list_reader.h"
#include "text/write_report.h"

namespace {

using reelcalc::Output;
using reelcalc::reference_run;
using reelcalc::ReferenceRun;
using reelcalc::SearchMethod;
using reelcalc::SearchRequest;
using reelcalc::SongList;
using reelcalc::TimeValue;
using reelcalc::write_report;
using reelcalc_test::Durations;
using reelcalc_test::Generated;
using reelcalc_test::RandomLists;
using reelcalc_test::song_list;
using Question = SearchRequest::Question;

constexpr std::int64_t kCountMax = std::numeric_limits<std::int64_t>::max();

constexpr char kInputName[] = "SONGS.TXT";
constexpr char kOutputName[] = "OUT.TXT";

// What a group of generated cases may hold.
struct Shape {
  int max_songs = 16;
  Question question = Question::kList;
  bool sides = false;  // two sides: no negative time, times up to 10^6
  bool gaps = false;   // a gap is given in most cases (kinds with small times only)
  // The order kept, ranges kept together and songs pinned to a side, each
  // in some cases and mixed; no negative time.
  bool constraints = false;
};

class CaseGenerator {
 public:
  // Two sides take no negative time: negative_times says whether a list may.
  CaseGenerator(std::uint64_t seed, bool negative_times) : random_(seed, negative_times) {}

  Generated next(const Shape& shape, int case_number) {
    Generated g;
    SongList& list = g.list;
    SearchRequest& request = g.request;
    request.question = shape.question;
    request.sides = shape.sides;
    if (shape.gaps && random_.chance(0.85)) {
      request.gap_given = true;
      const TimeValue gaps[] = {0, random_.pick(1, 5), random_.pick(6, 120), 3600};
      // The longest gap makes the tables of two sides large and slow to
      // build; a few such cases are enough.
      request.gap =
          gaps[shape.sides && random_.chance(0.6) ? random_.pick(0, 2) : random_.pick(0, 3)];
    }
    const Durations kind = pick_kind(shape, request.gap_given);
    const int n = static_cast<int>(pick_songs(shape.max_songs));
    const double star_chance = std::vector<double>{0, 0, 0.1, 0.3, 1.0}[random_.pick(0, 4)];
    random_.add_songs(list, n, star_chance, kind);
    random_.choose_window(list, kind, request.gap);
    const std::int64_t stops[] = {
        0,       1,  random_.pick(2, 40), random_.pick(1, 6),
        1 << 20, -1, kCountMax,           std::numeric_limits<std::int64_t>::min()};
    list.stop_after_combo = stops[random_.pick(0, 7)];
    if (shape.constraints) add_constraints(request, n);
    if (request.question == Question::kBest) {
      const std::int64_t bests[] = {1, random_.pick(2, 5), random_.pick(6, 60), 1 << 20, kCountMax};
      request.best = bests[random_.pick(0, 4)];
    }
    g.short_format = random_.chance(0.5);
    g.to_file = random_.chance(0.5);
    g.description = "case " + std::to_string(case_number) + ": " + describe(g.request) + ", " +
                    RandomLists::describe(g);
    return g;
  }

 private:
  // Short lists often, so that edge cases come up, long ones for the
  // pruning of the search.
  std::int64_t pick_songs(int max_songs) {
    return random_.chance(0.3) ? random_.pick(0, std::min(max_songs, 5))
                               : random_.pick(0, max_songs);
  }

  Durations pick_kind(const Shape& shape, bool gap_given) {
    if (shape.sides || shape.constraints) {
      const Durations kinds[] = {Durations::kTape, Durations::kSmall, Durations::kModest};
      return kinds[random_.pick(0, 2)];
    }
    if (gap_given) {
      const Durations kinds[] = {Durations::kTape, Durations::kSmall, Durations::kSigned,
                                 Durations::kModest};
      return kinds[random_.pick(0, 3)];
    }
    const Durations kinds[] = {Durations::kTape,   Durations::kSmall,      Durations::kSigned,
                               Durations::kModest, Durations::kWideWindow, Durations::kHuge};
    return kinds[random_.pick(0, 5)];
  }

  // Some of: the order kept (two sides), ranges kept together, pins to A
  // (and to B, two sides), never one song pinned to both sides.
  void add_constraints(SearchRequest& request, int n) {
    reelcalc::TapeConstraints& c = request.constraints;
    c.in_order = request.sides && random_.chance(0.6);
    request.together_from_albums = random_.chance(0.2);
    for (int k = 1; k <= n; ++k) {
      if (!random_.chance(0.15)) continue;
      const int last = static_cast<int>(std::min<std::int64_t>(n, k + random_.pick(0, 3)));
      c.together.push_back({k, last});
      k = last;
    }
    std::vector<int> pinned(n + 1, 0);
    for (int side = 0; side < (request.sides ? 2 : 1); ++side) {
      if (!random_.chance(0.25) || n == 0) continue;
      const int first = static_cast<int>(random_.pick(1, n));
      const int last = static_cast<int>(std::min<std::int64_t>(n, first + random_.pick(0, 1)));
      bool clear = true;
      for (int k = first; k <= last; ++k) clear = clear && pinned[k] == 0;
      if (!clear) continue;
      for (int k = first; k <= last; ++k) pinned[k] = side + 1;
      (side == 0 ? c.side_a : c.side_b).push_back({first, last});
    }
  }

  static std::string describe(const SearchRequest& r) {
    std::string text = r.question == Question::kList   ? "list"
                       : r.question == Question::kBest ? "best " + std::to_string(r.best)
                                                       : "count";
    if (r.sides) text += ", sides";
    if (r.gap_given) text += ", gap " + std::to_string(r.gap);
    const reelcalc::TapeConstraints& c = r.constraints;
    if (c.in_order) text += ", in order";
    if (!c.together.empty()) text += ", together " + reelcalc::song_ranges_text(c.together);
    if (!c.side_a.empty()) text += ", side A " + reelcalc::song_ranges_text(c.side_a);
    if (!c.side_b.empty()) text += ", side B " + reelcalc::song_ranges_text(c.side_b);
    return text;
  }

  RandomLists random_;
};

ReferenceRun run_stage(const Generated& g) {
  Output console;
  if (!g.to_file) {
    write_report(
        g.list,
        reelcalc_test::run_settings(g.short_format, kInputName, "", SearchMethod::kFast, g.request),
        console, console);
    return {console.text(), ""};
  }
  Output report;
  write_report(g.list,
               reelcalc_test::run_settings(g.short_format, kInputName, kOutputName,
                                           SearchMethod::kFast, g.request),
               console, report);
  return {console.text(), report.text()};
}

ReferenceRun reference(const Generated& g) {
  return reference_run(g.list, g.short_format, g.to_file, kInputName, g.to_file ? kOutputName : "",
                       g.request);
}

int count_of(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// Runs a group of generated cases against the reference. Every case runs;
// the failure shown is the one with the fewest songs, so that it is the
// easiest to follow by hand.
struct GroupResult {
  int cases = 0;
  int failures = 0;
  int with_blocks = 0;   // the reference wrote at least one block (or a count above 0)
  int cut_by_stop = 0;   // the stop count or N cut the report
  std::string smallest;  // the description and both texts of the smallest failure
  int smallest_songs = 1 << 30;
};

GroupResult run_group(const Shape& shape, std::uint64_t seed, int cases) {
  CaseGenerator generator(seed, !shape.sides && !shape.constraints);
  GroupResult result;
  for (int i = 0; i < cases; ++i) {
    Generated g = generator.next(shape, i);
    ReferenceRun expected = reference(g);
    ReferenceRun got = run_stage(g);
    ++result.cases;
    const std::string& report = g.to_file ? expected.report : expected.console;
    int blocks = count_of(report, "\n------------------------------\n");
    if (blocks > 0 ||
        (shape.question == Question::kCount && report.find("window: 0\n") == std::string::npos)) {
      ++result.with_blocks;
    }
    if (blocks > 0 && (blocks == g.list.stop_after_combo || blocks == g.request.best)) {
      ++result.cut_by_stop;
    }
    if (got.console == expected.console && got.report == expected.report) continue;
    ++result.failures;
    if (g.list.number_of_songs < result.smallest_songs) {
      result.smallest_songs = g.list.number_of_songs;
      result.smallest =
          g.description + "\nconsole: " +
          std::string(reelcalc_test::same_text(expected.console, got.console)
                          ? "same"
                          : reelcalc_test::same_text(expected.console, got.console).message()) +
          "\nreport: " +
          (reelcalc_test::same_text(expected.report, got.report)
               ? "same"
               : reelcalc_test::same_text(expected.report, got.report).message());
    }
  }
  return result;
}

void expect_group_passes(const GroupResult& result) {
  EXPECT_EQ(result.failures, 0) << result.failures << " of " << result.cases
                                << " cases differ; the smallest:\n"
                                << result.smallest;
  // The comparison proves little unless many cases report something.
  EXPECT_GT(result.with_blocks, result.cases / 4);
}

// Without options the model is the plain listing the search already
// writes: this keeps the model honest where the program is known good.
TEST(QuestionsDifferential, ListingWithoutOptions) {
  expect_group_passes(run_group(Shape(), 6060, 600));
}

// The listing with a gap between songs: the gaps count in the running total
// that ends a subset's decoding, in the window test and in the block total.
TEST(QuestionsDifferential, ListingWithAGap) {
  Shape shape;
  shape.gaps = true;
  GroupResult result = run_group(shape, 20261224, 1200);
  expect_group_passes(result);
  EXPECT_GT(result.cut_by_stop, result.cases / 20);
}

TEST(QuestionsDifferential, BestFitsOfOneSide) {
  Shape shape;
  shape.question = Question::kBest;
  shape.gaps = true;
  GroupResult result = run_group(shape, 1224, 1200);
  expect_group_passes(result);
  EXPECT_GT(result.cut_by_stop, result.cases / 10);
}

TEST(QuestionsDifferential, CountOfOneSide) {
  Shape shape;
  shape.question = Question::kCount;
  shape.gaps = true;
  expect_group_passes(run_group(shape, 5150, 1000));
}

TEST(QuestionsDifferential, ListingOfBothSides) {
  Shape shape;
  shape.max_songs = 11;
  shape.sides = true;
  shape.gaps = true;
  GroupResult result = run_group(shape, 4242, 500);
  expect_group_passes(result);
  EXPECT_GT(result.cut_by_stop, result.cases / 20);
}

TEST(QuestionsDifferential, BestFitsOfBothSides) {
  Shape shape;
  shape.max_songs = 11;
  shape.sides = true;
  shape.question = Question::kBest;
  shape.gaps = true;
  GroupResult result = run_group(shape, 777, 500);
  expect_group_passes(result);
  EXPECT_GT(result.cut_by_stop, result.cases / 20);
}

TEST(QuestionsDifferential, CountOfBothSides) {
  Shape shape;
  shape.max_songs = 12;
  shape.sides = true;
  shape.question = Question::kCount;
  shape.gaps = true;
  expect_group_passes(run_group(shape, 31337, 400));
}

// Under the constraints (the order kept, ranges together, pins, mixed), with
// pauses and stop counts: one side and both, each question.
TEST(QuestionsDifferential, ConstrainedOneSide) {
  for (Question question : {Question::kList, Question::kBest, Question::kCount}) {
    Shape shape;
    shape.question = question;
    shape.gaps = true;
    shape.constraints = true;
    expect_group_passes(run_group(shape, 2800 + static_cast<int>(question), 800));
  }
}

TEST(QuestionsDifferential, ConstrainedListingOfBothSides) {
  Shape shape;
  shape.max_songs = 10;
  shape.sides = true;
  shape.gaps = true;
  shape.constraints = true;
  GroupResult result = run_group(shape, 2828, 700);
  expect_group_passes(result);
  EXPECT_GT(result.cut_by_stop, result.cases / 20);
}

TEST(QuestionsDifferential, ConstrainedBestFitsOfBothSides) {
  Shape shape;
  shape.max_songs = 10;
  shape.sides = true;
  shape.question = Question::kBest;
  shape.gaps = true;
  shape.constraints = true;
  GroupResult result = run_group(shape, 2829, 700);
  expect_group_passes(result);
  EXPECT_GT(result.cut_by_stop, result.cases / 20);
}

TEST(QuestionsDifferential, ConstrainedCountOfBothSides) {
  Shape shape;
  shape.max_songs = 10;
  shape.sides = true;
  shape.question = Question::kCount;
  shape.gaps = true;
  shape.constraints = true;
  expect_group_passes(run_group(shape, 2831, 700));
}

// The model itself, on lists small enough to work out by hand.

// A copy of list that stops after `stop` combinations.
SongList stopping_after(SongList list, std::int64_t stop) {
  list.stop_after_combo = stop;
  return list;
}

std::string block(const std::string& total, int x, int combo, const std::string& songs) {
  return "\n------------------------------\nTotal time of " + total +
         "\tPermutation: " + std::to_string(x) + "\t  Combination: " + std::to_string(combo) +
         "\nSong sequence: " + songs;
}

std::string plan(const std::string& total_a, int a, int combo, const std::string& songs_a,
                 const std::string& total_b, int b, const std::string& songs_b) {
  return "\n------------------------------\nSide A, total time of " + total_a +
         "\tPermutation: " + std::to_string(a) + "\t  Combination: " + std::to_string(combo) +
         "\nSong sequence: " + songs_a + "\nSide B, total time of " + total_b +
         "\tPermutation: " + std::to_string(b) + "\nSong sequence: " + songs_b;
}

SearchRequest ask(Question question, std::int64_t best = 0, bool sides = false,
                  TimeValue gap = -1) {
  SearchRequest request;
  request.question = question;
  request.best = best;
  request.sides = sides;
  if (gap >= 0) {
    request.gap = gap;
    request.gap_given = true;
  }
  return request;
}

TEST(ReferenceModel, WorkedExamples) {
  // Songs of 1:00, 2:00 and 3:00 in a window of 3:00 to 4:00: subsets 5
  // (4:00), 4 (3:00) and 3 (3:00) qualify.
  const SongList three = song_list({{"One\n", 60}, {"Two\n", 120}, {"Three\n", 180}}, 180, 240);
  const std::string head = "\nMinimum time: 3:00\nMaximum time: 4:00\n";
  // With a gap of 0:30, 5 lasts 4:30 and fails, 6 lasts 5:30, 3 lasts 3:30.
  const std::string gap_head = head + "Gap between songs: 0:30\n";
  // Two sides, window 1:00 to 3:00: every plan puts song 3 alone on side A
  // (songs 2 and 3 together are too long, and side A must hold the highest
  // song), or songs 2 and 1 apart.
  const SongList sides = song_list({{"One\n", 60}, {"Two\n", 120}, {"Three\n", 180}}, 60, 180);
  const std::string sides_head = "\nMinimum time: 1:00\nMaximum time: 3:00\n";
  struct Case {
    const char* name;
    SongList list;
    SearchRequest request;
    std::string report;
  } cases[] = {
      {"listing", three, ask(Question::kList),
       head + block("4:00", 5, 1, "1 3 ") + block("3:00", 4, 2, "3 ") +
           block("3:00", 3, 3, "1 2 ")},
      {"best, ties in the listing's order", three, ask(Question::kBest, 5),
       head + block("4:00", 5, 1, "1 3 ") + block("3:00", 4, 2, "3 ") +
           block("3:00", 3, 3, "1 2 ")},
      {"best 2", three, ask(Question::kBest, 2),
       head + block("4:00", 5, 1, "1 3 ") + block("3:00", 4, 2, "3 ")},
      {"best, cut by the stop count", stopping_after(three, 1), ask(Question::kBest, 2),
       head + block("4:00", 5, 1, "1 3 ")},
      {"count", three, ask(Question::kCount), head + "\nCombinations within the window: 3\n"},
      {"count ignores the stop count", stopping_after(three, 1), ask(Question::kCount),
       head + "\nCombinations within the window: 3\n"},
      {"listing with a gap", three, ask(Question::kList, 0, false, 30),
       gap_head + block("3:00", 4, 1, "3 ") + block("3:30", 3, 2, "1 2 ")},
      {"best with a gap", three, ask(Question::kBest, 9, false, 30),
       gap_head + block("3:30", 3, 1, "1 2 ") + block("3:00", 4, 2, "3 ")},
      {"gap of zero still named", three, ask(Question::kCount, 0, false, 0),
       head + "Gap between songs: 0:00\n\nCombinations within the window: 3\n"},
      // The walk: 3 on A, 2 on B, 1 on B; 3 on A, 2 on B; 3 on A, 1 on B;
      // then 3 off, 2 on A, 1 on B.
      {"two sides", sides, ask(Question::kList, 0, true),
       sides_head + plan("3:00", 4, 1, "3 ", "3:00", 3, "1 2 ") +
           plan("3:00", 4, 2, "3 ", "2:00", 2, "2 ") + plan("3:00", 4, 3, "3 ", "1:00", 1, "1 ") +
           plan("2:00", 2, 4, "2 ", "1:00", 1, "1 ")},
      {"two sides, count", sides, ask(Question::kCount, 0, true),
       sides_head + "\nCombinations within the window: 4\n"},
      // The combined totals are 6:00, 5:00, 4:00 and 3:00: the listing's order.
      {"two sides, best", sides, ask(Question::kBest, 2, true),
       sides_head + plan("3:00", 4, 1, "3 ", "3:00", 3, "1 2 ") +
           plan("3:00", 4, 2, "3 ", "2:00", 2, "2 ")},
      // A gap of 0:30: side B of songs 1 and 2 lasts 3:30 and fails.
      {"two sides with a gap", sides, ask(Question::kList, 0, true, 30),
       sides_head + "Gap between songs: 0:30\n" + plan("3:00", 4, 1, "3 ", "2:00", 2, "2 ") +
           plan("3:00", 4, 2, "3 ", "1:00", 1, "1 ") + plan("2:00", 2, 3, "2 ", "1:00", 1, "1 ")},
  };
  for (const Case& c : cases) {
    ReferenceRun run = reference_run(c.list, true, false, kInputName, "", c.request);
    EXPECT_EQ(run.console, c.report) << c.name;
    EXPECT_EQ(run.report, "") << c.name;
  }
}

// Two plans of equal combined total: the one with the closer sides first,
// whatever the listing's order; the long form and a report file.
TEST(ReferenceModel, BothSidesBestPrefersEvenSides) {
  const SongList list =
      song_list({{"A\n", 60}, {"B\n", 120}, {"C\n", 180}, {"*D\n", 240}}, 60, 300);
  ReferenceRun run =
      reference_run(list, false, true, kInputName, kOutputName, ask(Question::kBest, 3, true));
  // Song 4 is starred and the highest, so it is on side A, alone (4:00) or
  // with song 1 (5:00). The walk meets {4,1}|{3,2} (10:00), {4}|{3,2}
  // (9:00), {4,1}|{3} (8:00, 2:00 apart), {4}|{3,1} (8:00, even), then the
  // shorter plans; the even 8:00 plan goes before the uneven one.
  EXPECT_EQ(run.console,
            "The inputfile 'SONGS.TXT' has at least one song marked with a '*'.\n"
            "\nWriting valid combinations to the file: OUT.TXT\n"
            "\nWriting combination: 1 2 3");
  EXPECT_EQ(run.report,
            "Only those combinations with the following songs will be reported:\n"
            "\t(4)\tD\n"
            "\nInput filename: SONGS.TXT\n"
            "\nMinimum time: 1:00\nMaximum time: 5:00\n"
            "\n------------------------------\n"
            "Side A, total time of 5:00\tPermutation: 9\t  Combination: 1\n"
            "Song (1) A\nSong (4) *D\n"
            "Side B, total time of 5:00\tPermutation: 6\n"
            "Song (2) B\nSong (3) C\n"
            "\n------------------------------\n"
            "Side A, total time of 4:00\tPermutation: 8\t  Combination: 2\n"
            "Song (4) *D\n"
            "Side B, total time of 5:00\tPermutation: 6\n"
            "Song (2) B\nSong (3) C\n"
            "\n------------------------------\n"
            "Side A, total time of 4:00\tPermutation: 8\t  Combination: 3\n"
            "Song (4) *D\n"
            "Side B, total time of 4:00\tPermutation: 5\n"
            "Song (1) A\nSong (3) C\n");
}

}  // namespace
