#include "text/song_list_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/song_lists.h"
#include "support/three_songs.h"

namespace reelcalc {
namespace {

SongList read(const std::string& bytes, ReadStatus* status = nullptr) {
  std::istringstream in(bytes);
  SongList list;
  ReadStatus got = read_song_list(in, list);
  if (status) *status = got;
  return list;
}

struct Expected {
  std::int64_t stop;
  const char* min_text;
  const char* max_text;
  TimeValue min, max;
  std::vector<std::pair<std::string, TimeValue>> songs;
  int stars;
};

void expect_list(const std::string& bytes, const Expected& want) {
  SCOPED_TRACE("list: \"" + bytes + "\"");
  ReadStatus status;
  SongList list = read(bytes, &status);
  EXPECT_EQ(status, ReadStatus::kOk);
  EXPECT_EQ(list.stop_after_combo, want.stop);
  EXPECT_EQ(list.Min_Time, want.min_text);
  EXPECT_EQ(list.Max_Time, want.max_text);
  EXPECT_EQ(list.MinTime, want.min);
  EXPECT_EQ(list.MaxTime, want.max);
  EXPECT_EQ(list.number_of_stars, want.stars);
  ASSERT_EQ(list.number_of_songs, static_cast<int>(want.songs.size()));
  ASSERT_EQ(list.All_Songs.size(), want.songs.size() + 1);
  for (std::size_t k = 1; k <= want.songs.size(); ++k) {
    EXPECT_EQ(list.All_Songs[k].Title, want.songs[k - 1].first) << "song " << k;
    EXPECT_EQ(list.All_Songs[k].SecondsDuration, want.songs[k - 1].second) << "song " << k;
  }
}

TEST(ReadSongList, ReadsAWholeList) {
  expect_list("25\n45:00\n46:30\nMorning\n2:40\n*Blue Moon\n3:30\n\nignored\n9:99\n",
              {25, "45:00", "46:30", 2700, 2790, {{"Morning\n", 160}, {"*Blue Moon\n", 210}}, 1});
}

// A read at the end of the file leaves the line buffer as it was, and the
// lines still to come take that text again.
TEST(ReadSongList, EndOfFileReusesTheLastLine) {
  expect_list("", {0, "", "", 0, 0, {}, 0});
  expect_list("5", {5, "5", "5", 300, 300, {}, 0});
  expect_list("5\n", {5, "5", "5", 300, 300, {}, 0});
  // The upper limit edits again the line the lower limit already edited.
  expect_list("0\n1:02:30", {0, "1:02:30", "1.02:30", 60, 62, {}, 0});
  // A title line with no duration line after it lends its own text.
  expect_list("0\n1:00\n2:00\n4:15 medley\n",
              {0, "1:00", "2:00", 60, 120, {{"4:15 medley\n", 255}}, 0});
  expect_list("0\n1:00\n2:00\nSong", {0, "1:00", "2:00", 60, 120, {{"Song", 0}}, 0});
}

TEST(ReadSongList, EndsTheListAtAOneCharacterLine) {
  expect_list("0\n1:00\n2:00\nA\n1:00\nx", {0, "1:00", "2:00", 60, 120, {{"A\n", 60}}, 0});
  // Blanks make a title, not the end of the list.
  expect_list("0\n1:00\n2:00\n  \n1:00\n\n", {0, "1:00", "2:00", 60, 120, {{"  \n", 60}}, 0});
  // Position alone tells a title from a duration.
  expect_list("0\n1:00\n2:00\n3:45\n1:00\n", {0, "1:00", "2:00", 60, 120, {{"3:45\n", 60}}, 0});
}

TEST(ReadSongList, LimitLines) {
  // A leading space or tab cuts the limit to nothing; a vertical tab or form
  // feed stays in the text and is skipped by the number.
  expect_list("0\n 45:00\n\t46:30\n", {0, "", "", 0, 0, {}, 0});
  expect_list("0\n\v45:00\n\f46:30\n", {0, "\v45:00", "\f46:30", 2700, 2790, {}, 0});
  // The last colon may stand in a trailing note, and then the number stops
  // at the colon after the minutes.
  expect_list("0\n45:30 first side\n45:30 note: first side\n",
              {0, "45:30", "45:30", 2730, 2700, {}, 0});
  expect_list("0\n45.30\n46\n", {0, "45:30", "46", 2730, 2760, {}, 0});
}

TEST(ReadSongList, LeadingBlanksOnStopAndDurationLines) {
  expect_list("\t2\n0:00\n9:00\nA\n\t3:45\n", {2, "0:00", "9:00", 0, 540, {{"A\n", 225}}, 0});
}

TEST(ReadSongList, DosTextConventions) {
  const Expected want{3, "1:00", "9:00", 60, 540, {{"*A\n", 65}, {"B\n", 130}}, 1};
  expect_list("3\r\n1:00\r\n9:00\r\n*A\r\n1:05\r\nB\r\n2:10\r\n\r\nC\r\n", want);
  // Ctrl-Z ends the file, inside a line too.
  expect_list(
      "3\n1:00\n9:00\n*A\n1:05\nB\n2:10\n\x1a"
      "C\n1:00\n",
      want);
  expect_list(
      "3\n1:00\n9:00\n*A\n1:05\nB\n2:1\x1a"
      "0\nC\n1:00\n",
      {3, "1:00", "9:00", 60, 540, {{"*A\n", 65}, {"B\n", 130}}, 1});
  // A carriage return alone on a line is dropped, leaving the empty line.
  expect_list("3\n1:00\n9:00\n*A\n1:05\nB\n2:10\n\r\nC\n", want);
  // Editors on Windows start the file with a byte-order mark.
  expect_list(
      "\xEF\xBB\xBF"
      "3\r\n1:00\r\n9:00\r\n*A\r\n1:05\r\nB\r\n2:10\r\n",
      want);
}

TEST(ReadSongList, KeepsLongLinesWhole) {
  std::string title(100000, 't');
  expect_list("0\n1:00\n2:00\n" + title + "\n1:00\n",
              {0, "1:00", "2:00", 60, 120, {{title + "\n", 60}}, 0});
}

TEST(ReadSongList, AtMost99Songs) {
  std::string head = "0\n1:00\n2:00\n";
  std::string songs;
  for (int k = 1; k <= 99; ++k) songs += "Song " + std::to_string(k) + "\n1:00\n";
  ReadStatus status;
  SongList list = read(head + songs + "\n", &status);
  EXPECT_EQ(status, ReadStatus::kOk);
  EXPECT_EQ(list.number_of_songs, 99);
  read(head + songs + "Song 100\n1:00\n", &status);
  EXPECT_EQ(status, ReadStatus::kTooManySongs);
}

// The tests build the three-song list in memory as well as from its bytes:
// both must be the same list.
TEST(ReadSongList, TheThreeSongListAsTheTestsBuildIt) {
  const SongList built = reelcalc_test::three_song_list();
  std::vector<std::pair<std::string, TimeValue>> songs;
  for (int k = 1; k <= built.number_of_songs; ++k) {
    songs.push_back({built.All_Songs[k].Title, built.All_Songs[k].SecondsDuration});
  }
  expect_list(reelcalc_test::kThreeSongs,
              {built.stop_after_combo, built.Min_Time.c_str(), built.Max_Time.c_str(),
               built.MinTime, built.MaxTime, songs, built.number_of_stars});
  EXPECT_EQ(songs.size(), 3u);
}

// What follows the list, where reelcalc-list writes the song sources, comes
// as it stands.
TEST(ReadSongList, HandsOverWhatFollowsTheList) {
  const std::pair<std::string, std::string> cases[] = {
      {"0\n1:00\n2:00\nA\n1:00\n\nSong sources\n", "Song sources\n"},
      {"0\n1:00\n2:00\nA\n1:00\r\n\r\nrest\r\n", "rest\r\n"},
      {"0\n1:00\n2:00\n\nrest", "rest"},
      // The list ends at the end of the input, or at a Ctrl-Z, with nothing after.
      {"0\n1:00\n2:00\nA\n1:00\n", ""},
      {"0\n1:00\n2:00\nA\n1:00\n\x1a\nrest\n", ""},
      {"0\n1:00\n2:00\nA\n1:00\n\nrest\x1a"
       "after\n",
       "rest"},
  };
  for (const auto& [bytes, rest] : cases) {
    std::istringstream in(bytes);
    SongList list;
    std::string got = "not touched";
    EXPECT_EQ(read_song_list(in, list, &got), ReadStatus::kOk);
    EXPECT_EQ(got, rest) << testing::PrintToString(bytes);
  }
  // A rest longer than the reader's buffer comes whole.
  std::string notes(200000, 'n');
  std::istringstream in("0\n1:00\n2:00\n\n" + notes);
  SongList list;
  std::string got;
  EXPECT_EQ(read_song_list(in, list, &got), ReadStatus::kOk);
  EXPECT_EQ(got, notes);
}

}  // namespace
}  // namespace reelcalc
