// Reading back a side's playlist: what the playlist writer writes reads
// back as the side it wrote, on generated sides; the spans players read
// (#EXTVLCOPT) beside the comment; every refusal; the files entries name.
#include "text/side_playlist_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/side_playlist_writer.h"

namespace reelcalc {
namespace {

// ASSERT_EQ on the sizes leaves this function at once, so the loop never indexes past the shorter
// list; the calling test goes on. The frames are compared for songs that are not tracks too, so
// the reader must leave those at their defaults.
void expect_same(const SidePlaylist& a, const SidePlaylist& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.gap, b.gap);
  EXPECT_EQ(a.MaxTime, b.MaxTime);
  ASSERT_EQ(a.songs.size(), b.songs.size());
  for (std::size_t i = 0; i < a.songs.size(); ++i) {
    EXPECT_EQ(a.songs[i].title, b.songs[i].title);
    EXPECT_EQ(a.songs[i].seconds, b.songs[i].seconds);
    EXPECT_EQ(a.songs[i].location, b.songs[i].location);
    EXPECT_EQ(a.songs[i].is_track, b.songs[i].is_track);
    EXPECT_EQ(a.songs[i].start_frames, b.songs[i].start_frames);
    EXPECT_EQ(a.songs[i].end_frames, b.songs[i].end_frames);
  }
}

TEST(SidePlaylistReader, ReadsBackWhatTheWriterWrites) {
  // A fixed seed makes a failing round repeatable; the trace names the round.
  std::mt19937 random(20261225);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    SidePlaylist side;
    side.name = round % 2 ? "Combination 3, side B" : "Combination 12";
    // A gap of 0 has no line of its own in the playlist, so the reader must come to 0 without one.
    // A gap must also survive on a side with a single song.
    side.gap = random() % 3 == 0 ? 0 : random() % 30;
    // The window is drawn without regard to the songs, so some sides run longer than it: 12 songs
    // of up to 899 s can pass 8000 s. They must read back as well.
    side.MaxTime = random() % 8000;
    const int songs = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < songs; ++i) {
      PlaylistSong song;
      // The colon and the comma also separate fields on the playlist's lines, so a title holding
      // them shows whether the reader splits at the right place.
      song.title = "Song: " + std::to_string(random() % 1000) + (i % 3 ? ", live" : "");
      song.seconds = random() % 900;
      // The location must come back as written, with %20 still escaped; decoding it is the work of
      // playlist_entry_path.
      song.location = i % 4 == 3 ? "file:///m/a%20b.flac" : "music/" + std::to_string(i) + ".ogg";
      song.is_track = random() % 3 == 0;
      if (song.is_track) {
        song.start_frames = random() % 300000;
        // The added 1 keeps every part at least one frame long. The text holds only milliseconds,
        // but a frame is 13.333 ms, so rounding finds the same frame again: 226 frames are written
        // as 3.013 s, and 3.013 * 75 = 225.975 rounds to 226.
        song.end_frames = song.start_frames + 1 + random() % 30000;
      }
      side.songs.push_back(song);
    }
    const std::string text = side_playlist_text(side);
    SidePlaylist read;
    std::string error;
    ASSERT_TRUE(read_side_playlist(text, &read, &error)) << error << "\n" << text;
    expect_same(side, read);
    // With CR LF line ends and a byte-order mark, the same.
    std::string crlf = "\xEF\xBB\xBF";
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The object still holds the songs of the first reading, so the reader must replace them;
    // appending would double the count.
    ASSERT_TRUE(read_side_playlist(crlf, &read, &error)) << error;
    expect_same(side, read);
  }
}

// Totals past any one song's or window's bound still read: the side's
// total is a sum.
TEST(SidePlaylistReader, TotalsOfAnySize) {
  SidePlaylist side;
  side.name = "Combination 1";
  side.MaxTime = 60;
  for (int i = 0; i < 3; ++i) {
    PlaylistSong song;
    song.title = "Long";
    // Three songs make 90,000,000 s against a window of 60 s, so the total is far past both a
    // single song's time and the window.
    song.seconds = 30000000;
    song.location = "long.flac";
    side.songs.push_back(song);
  }
  SidePlaylist read;
  std::string error;
  ASSERT_TRUE(read_side_playlist(side_playlist_text(side), &read, &error)) << error;
  expect_same(side, read);
}

// The span as players read it wins over the comment; a stop-time left out
// plays to the file's end; milliseconds round to the nearest frame.
TEST(SidePlaylistReader, SpansForPlayers) {
  const std::string head = "#EXTM3U\n# Combination 1: 1 song, 0:02 of 0:05, 0:03 unused\n";
  // There are 75 frames to a second: 1.4 s is frame 105 and 3 s is frame 225. A song without a
  // span is no track and has 0 for both ends.
  const struct {
    std::string lines;
    bool is_track;
    std::int64_t start, end;
  } cases[] = {
      {"# plays its file from 0:01.400 to 0:03.000\n", true, 105, 225},
      {"#EXTVLCOPT:start-time=1.400\n#EXTVLCOPT:stop-time=3.000\n", true, 105, 225},
      {"#EXTVLCOPT:start-time=1.4\n", true, 105, kToFileEnd},
      {"#EXTVLCOPT:start-time=1.400\n# plays its file from 0:01.400 to 0:03.000\n", true, 105, 225},
      {"# plays its file from 0:01.400 to 0:04.000\n#EXTVLCOPT:start-time=1.400\n"
       "#EXTVLCOPT:stop-time=3.000\n",
       true, 105, 225},
      // 13.333 ms a frame: 0:00.006 is nearer frame 0, 0:00.007 frame 1.
      {"#EXTVLCOPT:start-time=0.006\n#EXTVLCOPT:stop-time=0.007\n", true, 0, 1},
      {"# starts at 0:00\n", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    SidePlaylist side;
    std::string error;
    // The lines under test stand before the #EXTINF line, since a span belongs to the song whose
    // file is named next.
    ASSERT_TRUE(read_side_playlist(head + c.lines + "#EXTINF:2,Gulls\nside.flac\n", &side, &error))
        << error;
    ASSERT_EQ(side.songs.size(), 1u);
    EXPECT_EQ(side.songs[0].is_track, c.is_track);
    EXPECT_EQ(side.songs[0].start_frames, c.start);
    EXPECT_EQ(side.songs[0].end_frames, c.end);
    EXPECT_EQ(side.MaxTime, 5);
    EXPECT_EQ(side.songs[0].title, "Gulls");
  }
}

TEST(SidePlaylistReader, Refusals) {
  const std::string head = "#EXTM3U\n# Combination 1: 1 song, 0:02 of 0:05, 0:03 unused\n";
  const struct {
    std::string text, error;
  } cases[] = {
      {"", "the playlist is empty"},
      {"a.flac\n", "line 1: not a playlist: it does not start with #EXTM3U"},
      {"#EXTM3U\n#EXTINF:2,A\na.flac\n", "line 3: no line gives the side's window"},
      {"#EXTM3U\n", "no line gives the side's window"},
      // "song, " and " unused" share the blank: a window line that does not
      // read, named at its own line.
      {"#EXTM3U\n# C: 1 song, unused\n#EXTINF:2,A\na.flac\n",
       "line 2: the side's window does not read"},
      {"#EXTM3U\n# C: 1 song, 0:02 of 0:5, 0:03 unused\n#EXTINF:2,A\na.flac\n",
       "line 2: the side's window does not read"},
      {"#EXTM3U\n# C: 100 songs, 0:02 of 0:05, 0:03 unused\n#EXTINF:2,A\na.flac\n",
       "line 2: the side counts 100 songs; a side holds at most 99"},
      {head + "a.flac\n", "line 3: the song has no #EXTINF line with its time"},
      {head + "#EXTINF:-1,A\na.flac\n", "line 3: the #EXTINF line gives no time in seconds"},
      {head + "#EXTINF:2.5,A\na.flac\n", "line 3: the #EXTINF line gives no time in seconds"},
      {head + "#EXTVLCOPT:start-time=1,5\n#EXTINF:2,A\na.flac\n", "line 3: the start time"},
      {head + "#EXTVLCOPT:stop-time=\n#EXTINF:2,A\na.flac\n", "line 3: the stop time"},
      {head + "# plays its file from 0:01 to 0:03\n#EXTINF:2,A\na.flac\n", "line 3: the part"},
      {head + "# plays its file from 0:03.000 to 0:01.000\n#EXTINF:2,A\na.flac\n",
       "line 5: the part of the file it plays ends before it starts"},
      {head + "# 0:x1 between two songs\n#EXTINF:2,A\na.flac\n", "line 3: the pause"},
      {head + "#EXTINF:2,A\na.flac\n#EXTINF:2,B\nb.flac\n",
       "the window line counts 1 songs, the playlist names 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SidePlaylist side;
    std::string error;
    EXPECT_FALSE(read_side_playlist(c.text, &side, &error));
    // Only the beginning is compared, so a case may give just the line number and the subject of a
    // longer message.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error);
  }
}

// A side holds at most 99 songs, as many as its cue sheet numbers: the
// reading stops at the hundredth, whatever follows it, and reads no line
// after a failure.
TEST(SidePlaylistReader, StopsAtTheHundredthSong) {
  SidePlaylistReader reader;
  ASSERT_TRUE(reader.line("#EXTM3U"));
  // The window line must claim no more than 99 songs, or the reader would already refuse it here.
  ASSERT_TRUE(reader.line("# Combination 1: 99 songs, 3:18 of 5:00, 1:42 unused"));
  // Counts the lines accepted so far: 2 for the head and 2 for each song, which makes 200 after
  // the loop.
  int line = 2;
  for (int song = 1; song <= 99; ++song) {
    ASSERT_TRUE(reader.line("#EXTINF:2,Song"));
    ASSERT_TRUE(reader.line("song.flac"));
    line += 2;
  }
  EXPECT_TRUE(reader.line("#EXTINF:2,One too many"));
  EXPECT_FALSE(reader.line("song.flac"));
  EXPECT_EQ(reader.error(), "line " + std::to_string(line + 2) +
                                ": a 100th song: a side holds at most 99, as many as a cue sheet "
                                "numbers");
  EXPECT_FALSE(reader.line("#EXTINF:2,Still more"));
  EXPECT_FALSE(reader.finish());
  EXPECT_EQ(reader.error().substr(0, 9), "line " + std::to_string(line + 2) + ":");
  // The same through the reading of a whole text.
  std::string text = "#EXTM3U\n# C: 99 songs, 3:20 of 5:00, 1:40 unused\n";
  for (int song = 1; song <= 100; ++song) text += "#EXTINF:2,Song\nsong.flac\n";
  SidePlaylist side;
  std::string error;
  EXPECT_FALSE(read_side_playlist(text, &side, &error));
  EXPECT_EQ(error.substr(0, 24), "line 202: a 100th song: ");
}

// A relative location is joined to the folder with a single slash and loses its leading "./"; an
// empty folder counts as the current one. An absolute path or a file URL ignores the folder, and
// only the URL has its escapes decoded, so %0A becomes a newline and %25 a percent sign.
TEST(SidePlaylistReader, EntryPaths) {
  const struct {
    std::string location, folder, path;
  } files[] = {
      {"music/a.flac", "lists", "lists/music/a.flac"},
      {"./c:a.flac", "lists/", "lists/c:a.flac"},
      {"./#1.flac", ".", "./#1.flac"},
      {"a/b:c.flac", "", "./a/b:c.flac"},
      {"/abs/a.flac", "lists", "/abs/a.flac"},
      {"file:///m/a%0Ab%20caf%E9%25.flac", "lists", "/m/a\nb caf\xE9%.flac"},
      {"file://localhost/m/a.flac", "lists", "/m/a.flac"},
  };
  for (const auto& c : files) {
    std::string path, error;
    EXPECT_TRUE(playlist_entry_path(c.location, c.folder, &path, &error)) << c.location;
    EXPECT_EQ(path, c.path);
  }
  // Refused are another scheme, a file URL with a host other than localhost, an escape cut short
  // and an escaped zero byte. "c:a.flac" reads as a scheme because its colon comes before any
  // slash; "./c:a.flac" above is a file.
  for (const char* location : {"http://radio.example/stream", "c:a.flac", "file://host/a.flac",
                               "file:///a%2.flac", "file:///a%00.flac"}) {
    std::string path, error;
    EXPECT_FALSE(playlist_entry_path(location, "lists", &path, &error)) << location;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace reelcalc
