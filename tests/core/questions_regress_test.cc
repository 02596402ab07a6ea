// Inputs on which the whole-run fuzz target found the best fit, the count,
// the pause or both sides at fault, kept as regular tests: each runs every
// question on the list and compares the bytes with the plain model.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/listing.h"
#include "support/reference_run.h"
#include "support/run_settings.h"
#include "text/report.h"
#include "text/song_list_reader.h"
#include "text/write_report.h"

namespace {

using reelcalc::SearchRequest;
using Question = SearchRequest::Question;

void expect_every_question_as_modelled(const std::string& list_bytes) {
  std::istringstream in(list_bytes);
  reelcalc::SongList list;
  ASSERT_EQ(reelcalc::read_song_list(in, list), reelcalc::ReadStatus::kOk);
  for (Question question : {Question::kList, Question::kBest, Question::kCount}) {
    SearchRequest request;
    request.question = question;
    request.best = 3;
    reelcalc::Output console;
    reelcalc::write_report(
        list,
        reelcalc_test::run_settings(true, "SONGS.TXT", "", reelcalc::SearchMethod::kFast, request),
        console, console);
    reelcalc::ReferenceRun model =
        reelcalc::reference_run(list, true, false, "SONGS.TXT", "", request);
    EXPECT_EQ(console.text(), model.console) << "question " << static_cast<int>(question);
  }
}

// A required song so long that its time saturates, and a negative one:
// the count's table of running totals must not overflow when it moves a
// total by the long time (the sum passes the upper limit at once, so
// nothing qualifies).
TEST(QuestionsRegress, SaturatedTimeBesideANegativeOne) {
  expect_every_question_as_modelled("\n\n\n*\n223720368547758051\n-1");
  expect_every_question_as_modelled("0\n0:00\n0:00\n*Long\n999999999999999999:00\nBack\n-1:00\n");
}

}  // namespace
