// The rules for what a song's two lines hold, the window of a tape, and the
// whole list text, checked on plain values and read back through the list
// reader that reelcalc uses.
#include "text/song_list_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "text/song_list_reader.h"
#include "text/time_values.h"

namespace reelcalc {
namespace {

// Control bytes turn to blanks before the ends are trimmed: the carriage return that closes
// "Tab\there\r" becomes a blank and falls off, and a title of two newlines counts as blank, so the
// fallback gets its turn. The blank before a leading star goes in after the trimming, which would
// otherwise remove it.
TEST(SongTitle, PicksTagsThenFallback) {
  struct Case {
    const char* artist;
    const char* title;
    const char* fallback;
    const char* expected;
  };
  const Case cases[] = {
      {"Low Tide", "Kingfisher", "02-kingfisher", "Low Tide - Kingfisher"},
      {"", "Kingfisher", "02-kingfisher", "Kingfisher"},
      {"Low Tide", "", "02-kingfisher", "02-kingfisher"},  // an artist alone is no title
      {"", "", "02-kingfisher", "02-kingfisher"},
      {"   ", "Kingfisher", "x", "Kingfisher"},  // blanks are no artist
      {"Low Tide", "  ", "x", "x"},
      {" Low Tide ", " Kingfisher ", "x", "Low Tide - Kingfisher"},
      // Control bytes become blanks, so that a title stays one line.
      {"", "Two\nLines", "x", "Two Lines"},
      {"", "Tab\there\r", "x", "Tab here"},
      {"",
       "a\x01\x1a\x1f\x7f"
       "b",
       "x", "a    b"},
      {"Ar\ttist", "Ti\x1btle", "x", "Ar tist - Ti tle"},
      {"", "Caf\xc3\xa9 \xe2\x99\xab", "x", "Caf\xc3\xa9 \xe2\x99\xab"},  // UTF-8 stays as it is
      // A leading star would mark the song required.
      {"", "*Starlight", "x", " *Starlight"},
      {"", "  *Starlight", "x", " *Starlight"},
      {"*Stars", "Light", "x", " *Stars - Light"},
      {"", "", "*file", " *file"},
      {"", "Mid*dle", "x", "Mid*dle"},
      // Never empty: an empty title line would end the list.
      {"", "", "", "Untitled"},
      {"", "\n\n", "\t", "Untitled"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(song_title(c.artist, c.title, c.fallback), c.expected)
        << "artist '" << c.artist << "' title '" << c.title << "' fallback '" << c.fallback << "'";
  }
}

// The extension runs from the last dot of the file name, so "song.tar.gz" loses just ".gz". A dot
// in a folder name does not count, nor does one that opens the file name.
TEST(FileStem, DropsFolderAndExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"mix/01-open-road.flac", "01-open-road"},
      {"/a/b.c/song", "song"},
      {"song.tar.gz", "song.tar"},
      {".flac", ".flac"},
      {"dir/.hidden.mp3", ".hidden"},
      {"plain", "plain"},
  };
  for (const auto& [path, stem] : cases) EXPECT_EQ(file_stem(path), stem) << path;
}

// Reads a song time written by the list back as reelcalc does.
TimeValue read_back(const std::string& text) {
  // The list reader swaps the last colon for a dot before it takes the number: "3:07" is read as
  // "3.07", 187 seconds. replace_last edits its argument, hence the copy.
  std::string line = text;
  replace_last(line, ':', '.');
  return time_to_seconds(line);
}

// Lengths round up, so that a song is not longer than its line says: 186001 ms gives 187 seconds
// and prints "3:07", the same as 187000 ms. Minutes do not roll over into hours, so ten hours
// print as "600:00".
TEST(SongTime, RoundsUpAndReadsBack) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {1, "0:01"},      {999, "0:01"},     {1000, "0:01"},     {1001, "0:02"},
      {2100, "0:03"},   {59000, "0:59"},   {59001, "1:00"},    {187000, "3:07"},
      {186001, "3:07"}, {600000, "10:00"}, {4500000, "75:00"}, {36000000, "600:00"},
  };
  for (const auto& [ms, text] : cases) {
    std::int64_t seconds = seconds_rounded_up(ms);
    EXPECT_EQ(format_total_time(seconds), text) << ms << " ms";
    EXPECT_EQ(read_back(format_total_time(seconds)), seconds) << ms << " ms";
  }
  EXPECT_EQ(seconds_rounded_up(0), 0);
  const std::tuple<std::int64_t, std::int64_t, std::int64_t> samples[] = {
      {16000, 8000, 2},
      {16001, 8000, 3},
      {1, 44100, 1},
      {44100 * 187, 44100, 187},
      {44100 * 187 + 1, 44100, 188},
      {0, 8000, 0},
  };
  for (const auto& [frames, rate, seconds] : samples)
    EXPECT_EQ(seconds_rounded_up(frames, rate), seconds) << frames << " at " << rate;
}

TEST(SongTime, EverySecondOfThreeHoursReadsBack) {
  for (std::int64_t seconds = 0; seconds <= 3 * 3600; ++seconds)
    ASSERT_EQ(read_back(format_total_time(seconds)), seconds) << format_total_time(seconds);
}

// One side is half the tape's minutes, and the window opens a minute earlier: C45 gives 45 * 60 /
// 2 = 1350 seconds, so "21:30" to "22:30". The note is built from the number, not from the name as
// typed, so "c90" and "C090" both say C90.
TEST(TapeWindow, HalfTheTapeAndAMinuteLess) {
  struct Case {
    const char* name;
    const char* min;
    const char* max;
    const char* note;
  };
  const Case cases[] = {
      {"C46", "22:00", "23:00", "side of a C46"},
      {"C60", "29:00", "30:00", "side of a C60"},
      {"C90", "44:00", "45:00", "side of a C90"},
      {"c90", "44:00", "45:00", "side of a C90"},
      {"C100", "49:00", "50:00", "side of a C100"},
      {"C110", "54:00", "55:00", "side of a C110"},
      {"C120", "59:00", "60:00", "side of a C120"},
      {"C74", "36:00", "37:00", "side of a C74"},
      {"C45", "21:30", "22:30", "side of a C45"},
      {"C090", "44:00", "45:00", "side of a C90"},
      {"C2", "0:00", "1:00", "side of a C2"},
      {"C9999", "4998:30", "4999:30", "side of a C9999"},
  };
  for (const Case& c : cases) {
    Window window;
    ASSERT_TRUE(tape_window(c.name, &window)) << c.name;
    EXPECT_EQ(format_total_time(window.min_seconds), c.min) << c.name;
    EXPECT_EQ(format_total_time(window.max_seconds), c.max) << c.name;
    EXPECT_EQ(window.note, c.note) << c.name;
  }
  // The number must lie between 2 and 9999. Half of a C1 is 30 seconds, and a minute less would
  // put the lower limit below zero.
  for (const char* bad : {"", "C", "90", "D90", "C1", "C0", "C-90", "C 90", "C90 ", "C9.5",
                          "C10000", "CC90", "C90x"}) {
    Window window;
    EXPECT_FALSE(tape_window(bad, &window)) << "'" << bad << "'";
  }
}

TEST(LimitTime, MinutesAndTwoDigitsOfSeconds) {
  const std::pair<const char*, std::int64_t> good[] = {
      {"45:30", 2730}, {"45.30", 2730}, {"0:00", 0}, {"0:59", 59}, {"75:00", 4500}, {"007:05", 425},
  };
  for (const auto& [text, seconds] : good) {
    // Starts at -1, which no good time yields, so "0:00" passes just when the call stores its 0.
    std::int64_t value = -1;
    EXPECT_TRUE(read_limit_time(text, &value)) << text;
    EXPECT_EQ(value, seconds) << text;
  }
  // This is stricter than the list reader, which takes a bare "46" as minutes: two digits of
  // seconds are required here and must stay below 60.
  for (const char* bad : {"", "45", "4:5", "4:050", "4:60", ":30", "4:", "-1:00", "+1:00", " 1:00",
                          "1:00 ", "1:0a", "1::00", "1:00:00", "1,30", "1234567890:00"}) {
    std::int64_t value = -1;
    EXPECT_FALSE(read_limit_time(bad, &value)) << "'" << bad << "'";
  }
}

// The writer puts the star on required songs, while the blank in " *Starlight" keeps that title
// from counting as starred, so the reader finds 2 stars. The tape note shares the upper limit's
// line, and the reader cuts the limit at the blank before it.
TEST(SongListText, ReadsBackThroughTheListReader) {
  Window window;
  ASSERT_TRUE(tape_window("C90", &window));
  std::vector<ListSong> songs = {
      {"The Wayfarers - Open Road", 221, false},
      {"Kingfisher", 258, true},
      {" *Starlight", 5, false},
      {"x", 3600, true},
  };
  const std::string text = song_list_text(7, window, songs);
  EXPECT_EQ(text,
            "7\n44:00\n45:00 side of a C90\n"
            "The Wayfarers - Open Road\n3:41\n*Kingfisher\n4:18\n *Starlight\n0:05\n*x\n60:00\n");

  std::istringstream in(text);
  SongList list;
  ASSERT_EQ(read_song_list(in, list), ReadStatus::kOk);
  EXPECT_EQ(list.stop_after_combo, 7);
  EXPECT_EQ(list.MinTime, 44 * 60);
  EXPECT_EQ(list.MaxTime, 45 * 60);
  EXPECT_EQ(list.Max_Time, "45:00");
  ASSERT_EQ(list.number_of_songs, 4);
  EXPECT_EQ(list.number_of_stars, 2);
  for (size_t i = 0; i < songs.size(); ++i) {
    // The reader's songs start at index 1, the written ones at 0.
    const Song& song = list.All_Songs[i + 1];
    EXPECT_EQ(song.SecondsDuration, songs[i].seconds) << i;
    EXPECT_EQ(song.starred(), songs[i].required) << i;
  }
}

TEST(SongListText, NoNoteWhenTheWindowHasNone) {
  Window window{90, 150, ""};
  EXPECT_EQ(song_list_text(0, window, {}), "0\n1:30\n2:30\n");
}

}  // namespace
}  // namespace reelcalc

namespace reelcalc {
namespace {

// Generated songs, written as a list and read back by reelcalc's own list
// reader: every title and time arrives as the rules say, whatever bytes the
// tags hold.
TEST(SongListText, GeneratedListsReadBack) {
  // The fixed seed repeats the same lists on each run of one build. Another standard library may
  // draw other values, so the checks below compare with the generated songs and not with stored
  // results.
  std::mt19937 random(20261224);
  // The NUL is joined on as a string of its own, since a literal read as a C string would end at
  // it. The two bytes of the accented letter are drawn one at a time, so tags hold broken UTF-8
  // too.
  const std::string alphabet =
      std::string("ab *-:.\t\r\n\x1a\x7f\x01") + std::string(1, '\0') + "\xc3\xa9";
  auto text = [&](int max_length) {
    std::string out;
    int length = std::uniform_int_distribution<int>(0, max_length)(random);
    for (int i = 0; i < length; ++i)
      out += alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(random)];
    return out;
  };
  for (int round = 0; round < 2000; ++round) {
    int count = std::uniform_int_distribution<int>(0, kMaxSongs)(random);
    std::vector<ListSong> songs;
    std::vector<std::int64_t> lengths;
    int required = 0;
    for (int i = 0; i < count; ++i) {
      std::int64_t ms = std::uniform_int_distribution<std::int64_t>(1, 4 * 3600 * 1000)(random);
      bool marked = random() % 4 == 0;
      required += marked;
      songs.push_back({song_title(text(6), text(12), text(8)), seconds_rounded_up(ms), marked});
      lengths.push_back(ms);
    }
    Window window;
    ASSERT_TRUE(tape_window("C" + std::to_string(2 + random() % 200), &window));
    std::istringstream in(song_list_text(random() % 100, window, songs));
    SongList list;
    ASSERT_EQ(read_song_list(in, list), ReadStatus::kOk);
    // An empty title line would end the list early and show up here as a short count. ASSERT also
    // keeps the loop below from indexing past the songs that were read.
    ASSERT_EQ(list.number_of_songs, count) << "round " << round;
    EXPECT_EQ(list.number_of_stars, required);
    EXPECT_EQ(list.MinTime, window.min_seconds);
    EXPECT_EQ(list.MaxTime, window.max_seconds);
    for (int i = 0; i < count; ++i) {
      const Song& song = list.All_Songs[i + 1];
      EXPECT_EQ(song.Title, (songs[i].required ? "*" : "") + songs[i].title + "\n");
      // The plain rule: the fewest whole seconds that hold the whole song.
      EXPECT_GE(song.SecondsDuration * 1000, lengths[i]);
      // Together the two bounds allow one value: for 186001 ms, 187 seconds cover the song and 186
      // fall short.
      EXPECT_LT((song.SecondsDuration - 1) * 1000, lengths[i]);
    }
  }
}

}  // namespace
}  // namespace reelcalc
