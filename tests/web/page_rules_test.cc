// The rules the page asks of the C++ as a person edits: typed times, the
// audio files of a folder in reelcalc-list's order, a list's end and its
// sources, the saved list read back as the program reads it (the audio
// kinds are in page_audio_kinds_test.cc).
#include "web/page_rules.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "text/options.h"
#include "text/song_list_reader.h"
#include "text/time_values.h"

namespace reelcalc {
namespace {

TEST(TypedTime, MinutesAndSecondsAsTheListReadsThemOrWholeSeconds) {
  using S = TypedTime::Status;
  // A bare number means seconds here, while in a list it means minutes: 225 is 3:45. Otherwise the
  // list's reading holds, so 4:5 is 4:50 and 3:75 is 180 + 75 = 255. Typing is judged more
  // strictly, though: a third digit or trailing letters make it no time instead of being ignored.
  // Blanks alone count as empty, not as a mistake.
  const struct {
    const char* text;
    S status;
    TimeValue seconds;
  } cases[] = {
      {"3:45", S::kTime, 225},    {"3.45", S::kTime, 225},    {"4:5", S::kTime, 290},
      {" 2:05 ", S::kTime, 125},  {":45", S::kTime, 45},      {"225", S::kTime, 225},
      {"-0:30", S::kTime, -30},   {"3:75", S::kTime, 255},    {"0", S::kTime, 0},
      {"", S::kEmpty, 0},         {"   ", S::kEmpty, 0},      {"abc", S::kNotATime, 0},
      {"3:456", S::kNotATime, 0}, {"1:2:3", S::kNotATime, 0}, {"3:", S::kNotATime, 0},
      {"3 45", S::kNotATime, 0},  {"-", S::kNotATime, 0},     {"3:45x", S::kNotATime, 0},
  };
  for (const auto& c : cases) {
    TypedTime t = read_typed_time(c.text);
    EXPECT_EQ(t.status, c.status) << '"' << c.text << '"';
    EXPECT_EQ(t.seconds, c.seconds) << '"' << c.text << '"';
  }
}

TEST(TypedTime, AMinutesAndSecondsTextIsWhatTheListReads) {
  // Bare numbers are left out, because there the two readings differ on purpose.
  for (const char* text : {"3:45", "4:5", "0.07", "12:9", "-1:30", "+2:00", "99:99"}) {
    std::istringstream in(std::string("0\n0:00\n0:00\nSong\n") + text + "\n");
    SongList list;
    ASSERT_EQ(read_song_list(in, list), ReadStatus::kOk);
    // Songs are numbered from 1 in All_Songs, so this is the list's only song.
    EXPECT_EQ(read_typed_time(text).seconds, list.All_Songs[1].SecondsDuration) << text;
  }
}

// A pause is whole seconds as --gap takes them, or M:SS with a colon;
// "1.5" is neither (as a list time it would read as 1:50).
TEST(TypedPause, WholeSecondsOrMinutesAndSecondsWithAColon) {
  using S = TypedTime::Status;
  const struct {
    const char* text;
    S status;
    TimeValue seconds;
  } cases[] = {
      {"4", S::kTime, 4},        {"0:04", S::kTime, 4},     {" 3 ", S::kTime, 3},
      {"0", S::kTime, 0},        {"3600", S::kTime, 3600},  {"60:00", S::kTime, 3600},
      {"1:5", S::kTime, 110},    {"", S::kEmpty, 0},        {"1.5", S::kNotATime, 0},
      {"0.04", S::kNotATime, 0}, {"3601", S::kNotATime, 0}, {"60:01", S::kNotATime, 0},
      {"-1", S::kNotATime, 0},   {"+4", S::kNotATime, 0},   {"soon", S::kNotATime, 0},
      {"1,5", S::kNotATime, 0},
  };
  for (const auto& c : cases) {
    TypedTime t = read_typed_pause(c.text);
    EXPECT_EQ(t.status, c.status) << '"' << c.text << '"';
    if (c.status == S::kTime) {
      EXPECT_EQ(t.seconds, c.seconds) << '"' << c.text << '"';
    }
  }
}

TEST(FolderOrder, FilesInNameOrderThenSubfoldersHiddenAndOtherKindsPassedOver) {
  const std::vector<std::string> paths = {
      "b/x.mp3",  "notes.txt", "track10.flac", ".hidden/y.mp3", "Track2.ogg", "b/a.mp3",
      "a/.h.mp3", "A/z.wav",   "track1.opus",  "cover.jpg",     "b/c/d.mp3"};
  // Indexes into paths, not names. Digits compare as numbers and case is ignored: track1, Track2,
  // track10. Then come folder A, folder b with a.mp3 and x.mp3, and last its subfolder c. Hidden
  // files and folders drop out, as do the text and the picture.
  const std::vector<std::size_t> want = {8, 4, 2, 7, 5, 0, 10};
  EXPECT_EQ(folder_order(paths), want);
}

// Song n lasts n minutes, and the second is required, which puts the star before its title in the
// saved text. Its length in milliseconds is half a second short of the rounded time.
std::vector<PageSong> songs_with(std::vector<std::string> paths) {
  std::vector<PageSong> songs;
  int n = 0;
  for (const std::string& path : paths) {
    PageSong song;
    song.song.title = "Song " + std::to_string(++n);
    song.song.seconds = 60 * n;
    song.song.required = n == 2;
    song.path = path;
    song.length_ms = 60000 * n - 500;
    songs.push_back(song);
  }
  return songs;
}

TEST(SavedList, CarriesItsSourcesWhenEverySongHasAPathAndReadsBack) {
  Window window{600, 900, ""};
  std::string text =
      list_with_sources(0, window, songs_with({"a b/one.mp3", "two%.flac", "x\ty.ogg"}));
  EXPECT_EQ(text.substr(0, text.find("\n\n") + 2),
            "0\n10:00\n15:00\nSong 1\n1:00\n*Song 2\n2:00\nSong 3\n3:00\n\n");
  std::istringstream in(text);
  SongList list;
  ASSERT_EQ(read_song_list(in, list), ReadStatus::kOk);
  EXPECT_EQ(list.number_of_songs, 3);
  ListExtras extras = list_extras(text);
  EXPECT_EQ(extras.unread_lines, 0) << "the sources are no lines left unread";
  ASSERT_EQ(extras.sources_status, SourcesStatus::kOk) << extras.sources_error;
  ASSERT_EQ(extras.sources.size(), 3u);
  EXPECT_EQ(extras.sources[0].location, "a b/one.mp3");
  EXPECT_EQ(extras.sources[1].location, "two%.flac");
  EXPECT_EQ(extras.sources[2].location, "x\ty.ogg");

  // A song typed in has no file: the others keep their sources, and read
  // back, each is named by its number; the typed one by none.
  std::string typed = list_with_sources(0, window, songs_with({"one.mp3", "", "three.ogg"}));
  EXPECT_NE(typed.find("\n\n" + std::string(kSourcesHeaderWithAlbumsFromListFolder) +
                       "\n1\tfile\tone.mp3\t"),
            std::string::npos)
      << typed;
  EXPECT_NE(typed.find("\n3\tfile\tthree.ogg\t"), std::string::npos) << typed;
  EXPECT_EQ(typed.find("\n2\t"), std::string::npos) << typed;
  ListExtras back = list_extras(typed);
  ASSERT_EQ(back.sources_status, SourcesStatus::kOk) << back.sources_error;
  ASSERT_EQ(back.sources.size(), 2u);
  EXPECT_EQ(back.sources[0].number, 1);
  EXPECT_EQ(back.sources[1].number, 3);
  EXPECT_EQ(back.sources[1].location, "three.ogg");
  // Only songs typed in: no sources at all.
  std::string none = list_with_sources(0, window, songs_with({"", ""}));
  EXPECT_EQ(none.find("Song sources"), std::string::npos) << none;
  EXPECT_EQ(list_extras(none).sources_status, SourcesStatus::kNone);
}

// Sources that leave songs out are used where each names its song; any
// other is not used, with the reason.
TEST(ListExtras, SourcesOfSomeSongsNameEachByItsNumberAndTitle) {
  const std::string list =
      "0\n1:00\n2:00\nA\n1:00\n*B\n1:00\nC\n1:00\n\n"
      "Song sources written by reelcalc-list:\n";
  const struct {
    const char* block;
    SourcesStatus status;
  } cases[] = {
      {"2\tfile\tb.mp3\tB\n", SourcesStatus::kOk},
      {"1\tfile\ta.mp3\tA\n3\tfile\tc.mp3\tC\n", SourcesStatus::kOk},
      {"2\tfile\tb.mp3\t*B\n", SourcesStatus::kOk},
      {"3\tfile\tc.mp3\tC\n1\tfile\ta.mp3\tA\n", SourcesStatus::kBad},
      {"2\tfile\tb.mp3\tB\n2\tfile\tb.mp3\tB\n", SourcesStatus::kBad},
      {"4\tfile\td.mp3\tD\n", SourcesStatus::kBad},
      {"2\tfile\tb.mp3\tC\n", SourcesStatus::kBad},
  };
  for (const auto& c : cases) {
    ListExtras extras = list_extras(list + c.block);
    EXPECT_EQ(extras.sources_status, c.status) << c.block << extras.sources_error;
    EXPECT_EQ(extras.sources_error.empty(), c.status == SourcesStatus::kOk) << c.block;
  }
}

TEST(ListExtras, TellsWhereAListEndedEarlyAndHowManyLinesWereNotRead) {
  // An end_line of 0 means nothing was left unread, and an empty last line does not change that.
  // Otherwise it is the line of the empty title, here 6. Further empty lines are not counted, nor
  // is anything from the \x1a on, nor a block of sources. The literal is split after \x1a because
  // the C behind it would be taken as another hex digit.
  const struct {
    const char* text;
    std::int64_t end_line, unread;
  } cases[] = {
      {"0\n1:00\n2:00\nA\n1:00\n", 0, 0},
      {"0\n1:00\n2:00\nA\n1:00\n\n", 0, 0},
      {"0\n1:00\n2:00\nA\n1:00\n\nB\n1:00\nC\n1:00\n", 6, 4},
      {"0\r\n1:00\r\n2:00\r\nA\r\n1:00\r\n\r\n\r\nB\r\n", 6, 1},
      {"0\n1:00\n2:00\nA\n1:00\n\nB\n\x1a"
       "C\n1:00\n",
       6, 1},
      {"0\n1:00\n2:00\nA\n1:00\n\nnotes\nSong sources written by "
       "reelcalc-list:\n1\tfile\ta.mp3\tA\n",
       6, 1},
  };
  for (const auto& c : cases) {
    ListExtras extras = list_extras(c.text);
    EXPECT_EQ(extras.end_line, c.end_line) << c.text;
    EXPECT_EQ(extras.unread_lines, c.unread) << c.text;
  }
}

TEST(ListExtras, SourcesOfOtherSongsAreNotUsed) {
  // The block is well formed, but it names B where the list has A. The sources are emptied then,
  // so no song can be given another song's file.
  ListExtras extras = list_extras(
      "0\n1:00\n2:00\nA\n1:00\n\nSong sources written by reelcalc-list:\n1\tfile\ta.mp3\tB\n");
  EXPECT_EQ(extras.sources_status, SourcesStatus::kBad);
  EXPECT_FALSE(extras.sources_error.empty());
  EXPECT_TRUE(extras.sources.empty());
}

// What the page says on reading a list: the count (grouped by thousands),
// the lines past the list's end, and what its sources give.
TEST(ListReadMessages, CountsUnreadLinesAndSources) {
  ListExtras none;
  ListExtras unread;
  unread.end_line = 6;
  unread.unread_lines = 1;
  ListExtras all_kept;
  all_kept.sources_status = SourcesStatus::kOk;
  all_kept.sources.resize(2);
  ListExtras one_kept = all_kept;
  one_kept.sources.resize(1);
  ListExtras bad;
  bad.sources_status = SourcesStatus::kBad;
  bad.sources_error = "line 8: no such song";
  const struct {
    std::int64_t songs;
    const ListExtras* extras;
    std::vector<std::pair<bool, std::string>> messages;
  } cases[] = {
      {1, &none, {{false, "1 song read from the list."}}},
      {0, &none, {{false, "0 songs read from the list."}}},
      {1234567, &none, {{false, "1,234,567 songs read from the list."}}},
      {999, &none, {{false, "999 songs read from the list."}}},
      {2,
       &unread,
       {{false, "2 songs read from the list."},
        {true,
         "The list ends at the empty line 6; 1 line after it was not read. An empty line ends "
         "a song list."}}},
      {2,
       &all_kept,
       {{false, "2 songs read from the list."},
        {false, "Each song keeps the path of its file; choose the folder again to link them."}}},
      {3,
       &one_kept,
       {{false, "3 songs read from the list."},
        {false,
         "1 song keeps the path of its file (2 songs were typed in); choose the folder again "
         "to link them."}}},
      {2,
       &bad,
       {{false, "2 songs read from the list."},
        {true, "The song sources after the list were not used: line 8: no such song"}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<bool, std::string>> got;
    for (const PageMessage& m : list_read_messages(c.songs, *c.extras))
      got.emplace_back(m.problem, m.text);
    EXPECT_EQ(got, c.messages) << c.songs;
  }
  unread.unread_lines = 3;
  EXPECT_EQ(list_read_messages(1, unread)[1].text,
            "The list ends at the empty line 6; 3 lines after it were not read. An empty line "
            "ends a song list.");
}

// The saved list and report are named after the list, its extension off.
TEST(SavedFilesStem, TheListsNameWithoutItsExtension) {
  const struct {
    const char* name;
    const char* stem;
  } cases[] = {
      {"songs.txt", "songs"}, {"mix.tape.txt", "mix.tape"},
      {"list", "list"},       {"a.", "a"},
      {".txt", "songs"},      {"", "songs"},
  };
  for (const auto& c : cases) EXPECT_EQ(saved_files_stem(c.name), c.stem) << c.name;
}

PageQuestion question_of(const char* kind, const char* minutes, const char* min, const char* max,
                         const char* gap, const char* stop, const char* best, bool asks_best) {
  return PageQuestion{kind, minutes, min, max, gap, stop, best, asks_best};
}

// The window of a side from a tape by name, by its minutes or by its two
// limits, as the list's writer and the program take them.
TEST(PageQuestion, TheWindowFromATapeItsMinutesOrTwoLimits) {
  const char* const no_tape = "A tape length is a whole number of minutes from 2 to 9999.";
  const char* const no_limits = "Give both limits as minutes and seconds (44:00) or as seconds.";
  const struct {
    const char *kind, *minutes, *min, *max;
    std::int64_t min_seconds, max_seconds;
    const char *note, *problem;
    bool min_bad, max_bad;
  } cases[] = {
      {"C90", "", "", "", 2640, 2700, "side of a C90", "", false, false},
      {"minutes", " 60 ", "", "", 1740, 1800, "side of a C60", "", false, false},
      {"minutes", "2", "", "", 0, 60, "side of a C2", "", false, false},
      {"minutes", "1", "", "", 0, 0, "", no_tape, false, false},
      {"minutes", "10000", "", "", 0, 0, "", no_tape, false, false},
      {"minutes", "4.5", "", "", 0, 0, "", no_tape, false, false},
      {"limits", "90", "44:00", " 2700 ", 2640, 2700, "", "", false, false},
      {"limits", "90", "abc", "45:00", 0, 0, "", no_limits, true, false},
      {"limits", "90", "44:00", "", 0, 0, "", no_limits, false, true},
  };
  for (const auto& c : cases) {
    PageAsk ask =
        read_page_question(question_of(c.kind, c.minutes, c.min, c.max, "", "0", "10", true));
    const std::string what = std::string(c.kind) + " " + c.minutes + " " + c.min + " " + c.max;
    EXPECT_EQ(ask.window.min_seconds, c.min_seconds) << what;
    EXPECT_EQ(ask.window.max_seconds, c.max_seconds) << what;
    EXPECT_EQ(ask.window.note, c.note) << what;
    EXPECT_EQ(ask.window_problem, c.problem) << what;
    EXPECT_EQ(ask.problem, c.problem) << what;
    EXPECT_EQ(ask.min_bad, c.min_bad) << what;
    EXPECT_EQ(ask.max_bad, c.max_bad) << what;
  }
}

// The counts are whole numbers the page can hand on exactly: a stop count
// up to 2^53 - 1, a count of the best from 1 to 10^15; blanks around them
// are allowed, and digits past the limit never wrap round into it.
TEST(PageQuestion, CountsAreWholeNumbersWithinWhatThePageHandsOnExactly) {
  const struct {
    const char* text;
    std::int64_t stop, best;
  } cases[] = {
      {"0", 0, -1},
      {" 12 ", 12, 12},
      {"007", 7, 7},
      {"9007199254740991", 9007199254740991, -1},
      {"9007199254740992", -1, -1},
      {"1000000000000000", 1000000000000000, 1000000000000000},
      {"1000000000000001", 1000000000000001, -1},
      {"184467440737095516170", -1, -1},
      {"", -1, -1},
      {"-1", -1, -1},
      {"1.5", -1, -1},
      {"1e3", -1, -1},
      {"abc", -1, -1},
  };
  for (const auto& c : cases) {
    PageAsk ask = read_page_question(question_of("C90", "", "", "", "", c.text, c.text, true));
    EXPECT_EQ(ask.stop, c.stop) << '"' << c.text << '"';
    EXPECT_EQ(ask.best, c.best) << '"' << c.text << '"';
  }
}

// The first problem is the one the page names: the window, the pause, the
// stop count, then the best, which only its question needs.
TEST(PageQuestion, TheFirstProblemInTheOrderOfTheBoxes) {
  const char* const pause = "The pause is seconds from 0 to 3600, or minutes and seconds (0:04).";
  const char* const stop = "Stop after: a whole number of plans, 0 for no limit.";
  const char* const best = "How many of the best: a whole number from 1 up.";
  const struct {
    const char *minutes, *gap, *stop, *best;
    bool asks_best;
    const char* problem;
  } cases[] = {
      {"90", "", "0", "10", true, ""},
      {"90", "1.5", "x", "x", true, pause},
      {"90", "4", "x", "x", true, stop},
      {"90", "0:04", "0", "0", true, best},
      {"90", "0:04", "0", "0", false, ""},
      {"1", "1.5", "x", "x", true, "A tape length is a whole number of minutes from 2 to 9999."},
  };
  for (const auto& c : cases) {
    PageAsk ask = read_page_question(
        question_of("minutes", c.minutes, "", "", c.gap, c.stop, c.best, c.asks_best));
    EXPECT_EQ(ask.problem, c.problem)
        << c.minutes << " " << c.gap << " " << c.stop << " " << c.best;
  }
}

// The pause as --gap would take it, and the mark beside one that is none.
TEST(PageQuestion, APauseThatIsNoPauseIsMarkedWithTheRule) {
  PageAsk ask = read_page_question(question_of("C90", "", "", "", " 0:04 ", "0", "1", true));
  EXPECT_EQ(ask.gap, 4);
  EXPECT_EQ(ask.gap_problem, "");
  EXPECT_EQ(read_page_question(question_of("C90", "", "", "", "", "0", "1", true)).gap, 0);
  ask = read_page_question(question_of("C90", "", "", "", "3601", "0", "1", true));
  EXPECT_EQ(ask.gap_problem,
            "\"3601\" is not a pause. The pause is seconds from 0 to 3600, or minutes and seconds "
            "(0:04).");
}

// A typed title read back from the list the page writes is the same song:
// the '*' typed is its mark, and nothing typed ends its line.
TEST(TypedTitle, ReadsBackFromTheListAsTyped) {
  const struct {
    const char *typed, *title;
    bool required;
  } cases[] = {
      {"Song", "Song", false},   {"*Song", "Song", true},   {"**Song", "Song", true},
      {"So*ng", "So*ng", false}, {"A\r\nB", "A  B", false}, {"", "Untitled", false},
      {"***", "Untitled", true}, {" *x", " *x", false},
  };
  for (const auto& c : cases) {
    const TypedTitle typed = read_typed_title(c.typed);
    EXPECT_EQ(typed.title, c.title) << c.typed;
    EXPECT_EQ(typed.required, c.required) << c.typed;
    const std::string text =
        song_list_text(0, Window{0, 600, ""}, {ListSong{typed.title, 60, typed.required}});
    std::istringstream in(text);
    SongList list;
    ASSERT_EQ(read_song_list(in, list), ReadStatus::kOk) << text;
    ASSERT_EQ(list.number_of_songs, 1) << text;
    EXPECT_EQ(list.All_Songs[1].starred(), c.required) << text;
  }
}

TEST(PageTexts, ASongTimeThatIsNoTimeThePlanAndAPlanOutOfDate) {
  EXPECT_EQ(song_time_problem(" 3:45 "), "");
  EXPECT_EQ(song_time_problem("  "),
            "A time is needed. Write minutes and seconds (3:45) or seconds (225).");
  EXPECT_EQ(song_time_problem("3:4x"),
            "\"3:4x\" is not a time. Write minutes and seconds (3:45) or seconds (225). Left so, "
            "the program would read it as 3:40.");
  EXPECT_EQ(songs_problem(0, 0), "There are no songs to plan.");
  EXPECT_EQ(songs_problem(3, 2), "The time of song 2 is not a time; mend the marked box first.");
  EXPECT_EQ(songs_problem(3, 0), "");
  EXPECT_EQ(plan_files_refusal(0), "No plan is chosen: plan the tape and choose a plan first.");
  EXPECT_EQ(plan_side_refusal(3, 2, "abc"),
            "Plan 3 has no side abc: its sides are 0 (A) and 1 (B).");
  EXPECT_EQ(plan_side_refusal(2, 1, "1"), "Plan 2 has no side 1: its one side is 0.");
  EXPECT_EQ(plan_files_refusal(12),
            "Plan 12 is out of date: the songs or the question changed after it was made. Plan "
            "the tape again.");
}

// The mark tells what the song list's reader makes of a time that is no
// time: a text with no number is 0:00, one that starts with a time is
// read as far as it goes.
TEST(PageTexts, ATimeThatIsNoTimeIsToldAsTheListReadsIt) {
  for (const char* text : {"3:4x", "abc", "1:2:3", "12:5:"}) {
    std::istringstream in(std::string("0\n0:00\n0:00\nSong\n") + text + "\n");
    SongList list;
    ASSERT_EQ(read_song_list(in, list), ReadStatus::kOk);
    const std::string problem = song_time_problem(text);
    const std::string told = " Left so, the program would read it as " +
                             format_total_time(list.All_Songs[1].SecondsDuration) + ".";
    ASSERT_GE(problem.size(), told.size()) << text;
    EXPECT_EQ(problem.substr(problem.size() - told.size()), told) << text;
  }
  EXPECT_EQ(song_time_problem("abc").substr(song_time_problem("abc").size() - 5), "0:00.");
}

// The tag reader's length of a file the module leaves to it, by the list's
// rounding: whole samples where it counts them, else its duration.
TEST(TagLength, SamplesAtTheirRateElseTheDurationRoundedUp) {
  const struct {
    std::int64_t samples, rate;
    double duration;
    bool found;
    std::int64_t seconds, length_ms;
  } cases[] = {
      {441000, 44100, 0, true, 10, 10000},
      {441001, 44100, 0, true, 11, 10001},
      {441000, 44100, 99.0, true, 10, 10000},
      {0, 44100, 3.0, true, 3, 3000},
      {441000, 0, 3.0000004, true, 3, 3000},
      {0, 0, 3.0005, true, 4, 3001},
      {0, 0, 0, false, 0, 0},
      {-5, 44100, -1, false, 0, 0},
      {std::int64_t{1} << 50, 44100, 2.5, true, 3, 2500},
  };
  for (const auto& c : cases) {
    const TagLength length = length_from_tags(c.samples, c.rate, c.duration);
    EXPECT_EQ(length.found, c.found) << c.samples << " " << c.rate << " " << c.duration;
    EXPECT_EQ(length.seconds, c.seconds) << c.samples << " " << c.rate << " " << c.duration;
    EXPECT_EQ(length.length_ms, c.length_ms) << c.samples << " " << c.rate << " " << c.duration;
  }
}

PageRun run_of(const char* gap, const char* best, bool asks_best, bool both_sides) {
  PageRun run;
  run.boxes = question_of("C90", "", "", "", gap, "0", best, asks_best);
  run.sides = both_sides;
  return run;
}

TEST(PageCommandLine, TheBoxesAndTheTableAsTheProgramsOptions) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(page_command_line(run_of("", "10", true, false)), Args({"--best=10"}));
  PageRun run = run_of(" 0:04 ", "007", true, true);
  run.short_form = true;
  run.in_order = true;
  EXPECT_EQ(page_command_line(run), Args({"/s", "--best=7", "--gap=4", "--sides", "--in-order"}));
  run = run_of("0", "x", false, false);
  run.count = true;
  run.in_order = true;  // without both sides there is no order across the tape
  EXPECT_EQ(page_command_line(run), Args({"--count"}));
  // Albums kept together where they run over two songs or more; songs
  // pinned each by its number.
  run = run_of("", "", false, true);
  run.kept_albums = {"X", "Y", "Z"};
  run.songs = {{"X", 'A'}, {"X", 0},   {"Y", 0}, {"", 'B'}, {"Y", 'A'},
               {"Z", 0},   {"Z", 'B'}, {"W", 0}, {"W", 0}};
  EXPECT_EQ(page_command_line(run),
            Args({"--sides", "--together=1-2,6-7", "--side-a=1,5", "--side-b=4,7"}));
}

// What the page asks is what the program reads: the same request from the
// command line, and a box that holds no number refused by the program in
// its own words.
TEST(PageCommandLine, TheProgramReadsWhatTheBoxesAskAndRefusesWhatTheyDoNot) {
  PageRun run = run_of("1:05", "3", true, true);
  run.kept_albums = {"X"};
  run.songs = {{"", 'B'}, {"X", 0}, {"X", 0}, {"X", 'A'}};
  Options options;
  std::string error;
  ASSERT_TRUE(parse_options(page_command_line(run), options, error)) << error;
  EXPECT_EQ(options.request.question, SearchRequest::Question::kBest);
  EXPECT_EQ(options.request.best, 3);
  EXPECT_EQ(options.request.gap, 65);
  EXPECT_TRUE(options.request.sides);
  EXPECT_EQ(options.request.constraints.together, std::vector<SongRange>({{2, 4}}));
  EXPECT_EQ(options.request.constraints.side_a, std::vector<SongRange>({{4, 4}}));
  EXPECT_EQ(options.request.constraints.side_b, std::vector<SongRange>({{1, 1}}));
  const struct {
    const char *gap, *best, *error;
  } refused[] = {
      {"", " abc ", "bad option --best=abc: --best=N needs a whole number N from 1 up"},
      {"1.5", "3",
       "bad option --gap=1.5: --gap=S needs a whole number of seconds S from 0 to 3600"},
  };
  for (const auto& c : refused) {
    Options bad;
    EXPECT_FALSE(parse_options(page_command_line(run_of(c.gap, c.best, true, false)), bad, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace reelcalc
