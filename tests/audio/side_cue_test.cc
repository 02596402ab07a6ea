// The cue sheet beside a rendered side: its exact text, and marks that
// never fall after a song's first sample.
#include "audio/side_cue.h"

#include <gtest/gtest.h>

namespace reelcalc {
namespace {

TEST(SideCue, MarksEachSongAndTheLeadIn) {
  // At 44.1 kHz a frame is 588 samples: a song starting at 2 s + 587
  // samples is marked at the frame it starts in.
  const std::vector<CueMark> marks = {{"Night \"Train\"", 88200},
                                      {"Blue\tMoon", 88200 * 60 + 1175}};
  EXPECT_EQ(side_cue_text("tape-1-A.flac", "Combination 1, side A", marks, 44100),
            "TITLE \"Combination 1, side A\"\n"
            "FILE \"tape-1-A.flac\" WAVE\n"
            "  TRACK 01 AUDIO\n"
            "    TITLE \"Night 'Train'\"\n"
            "    INDEX 00 00:00:00\n"
            "    INDEX 01 00:02:00\n"
            "  TRACK 02 AUDIO\n"
            "    TITLE \"Blue Moon\"\n"
            "    INDEX 01 02:00:01\n");
  EXPECT_EQ(side_cue_text("s.wav", "S", {{"A", 0}}, 8000),
            "TITLE \"S\"\nFILE \"s.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"A\"\n"
            "    INDEX 01 00:00:00\n");
}

TEST(SideCue, FrameOfSample) {
  const struct {
    std::int64_t sample, rate, frame;
  } cases[] = {{0, 44100, 0},  {587, 44100, 0}, {588, 44100, 1},
               {106, 8000, 0}, {107, 8000, 1},  {48000 * 3600, 48000, 75 * 3600}};
  for (const auto& c : cases) EXPECT_EQ(cue_frame_of_sample(c.sample, c.rate), c.frame) << c.sample;
}

// A sheet reads back as this program's exactly when it is one, line for
// line: what the next render may replace.
TEST(SideCue, ReadsBackItsOwnSheets) {
  const std::vector<CueMark> marks = {{"Night \"Train\"", 88200}, {"Blue Moon", 88200 * 60}};
  const std::string sheet = side_cue_text("tape-1-A.flac", "Combination 1, side A", marks, 44100);
  SideCueFacts facts;
  ASSERT_TRUE(read_side_cue(sheet, &facts));
  EXPECT_EQ(facts.title, "Combination 1, side A");
  EXPECT_EQ(facts.file, "tape-1-A.flac");
  EXPECT_EQ(facts.track_titles, (std::vector<std::string>{"Night 'Train'", "Blue Moon"}));
  std::vector<CueMark> many(99, CueMark{"Song", 44100 * 3600 * 2});
  EXPECT_TRUE(read_side_cue(side_cue_text("s.wav", "S", many, 44100), &facts));
  EXPECT_EQ(facts.track_titles.size(), 99u);
  for (const std::string& other : {
           std::string(""),
           sheet.substr(0, sheet.size() - 1),                  // the last line unended
           "REM GENRE Rock\n" + sheet,                         // a ripper's note
           sheet + "  TRACK 03 AUDIO\n    TITLE \"X\"\n",      // no INDEX 01
           std::string("TITLE \"S\"\nFILE \"s.wav\" WAVE\n"),  // no track
           std::string("TITLE \"S\"\nFILE \"s.wav\" WAVE\n  TRACK 02 AUDIO\n    TITLE "
                       "\"A\"\n    INDEX 01 00:00:00\n"),  // numbered from 02
           std::string("TITLE \"S\"\nFILE \"s.wav\" MP3\n  TRACK 01 AUDIO\n    TITLE "
                       "\"A\"\n    INDEX 01 00:00:00\n"),
       }) {
    EXPECT_FALSE(read_side_cue(other, &facts)) << other;
  }
}

}  // namespace
}  // namespace reelcalc
