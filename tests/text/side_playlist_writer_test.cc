// The playlist of one side: its exact text, the names of its files and the
// lines that name the songs' files.
#include "text/side_playlist_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace reelcalc {
namespace {

PlaylistSong song(std::string title, TimeValue seconds, std::string location) {
  PlaylistSong entry;
  entry.title = std::move(title);
  entry.seconds = seconds;
  entry.location = std::move(location);
  return entry;
}

TEST(SidePlaylist, OneSide) {
  SidePlaylist side;
  side.name = "Combination 1";
  side.MaxTime = 420;
  side.songs = {song("Night Train", 195, "music/night-train.flac"),
                song("Blue Moon", 210, "music/blue-moon.flac")};
  EXPECT_EQ(side_playlist_text(side),
            "#EXTM3U\n"
            "# Combination 1: 2 songs, 6:45 of 7:00, 0:15 unused\n"
            "# starts at 0:00\n"
            "#EXTINF:195,Night Train\n"
            "music/night-train.flac\n"
            "# starts at 3:15\n"
            "#EXTINF:210,Blue Moon\n"
            "music/blue-moon.flac\n");
}

// The pauses count in every start and in the total; a CUE track names the
// part of its file it plays.
TEST(SidePlaylist, GapsAndTracks) {
  SidePlaylist side;
  side.name = "Combination 2, side B";
  side.gap = 4;
  side.MaxTime = 3600;
  PlaylistSong gulls = song("Mara Vell - Gulls", 2, "../cue/side.flac");
  gulls.is_track = true;
  gulls.start_frames = 90;  // 1.2 s
  gulls.end_frames = 226;   // 3.0133 s
  side.songs = {song("Open Road", 3599 - 2 - 4, "a.flac"), gulls};
  EXPECT_EQ(side_playlist_text(side),
            "#EXTM3U\n"
            "# Combination 2, side B: 2 songs, 59:59 of 60:00, 0:01 unused\n"
            "# 0:04 between two songs\n"
            "# starts at 0:00\n"
            "#EXTINF:3593,Open Road\n"
            "a.flac\n"
            "# starts at 59:57\n"
            "# plays its file from 0:01.200 to 0:03.013\n"
            "#EXTVLCOPT:start-time=1.200\n"
            "#EXTVLCOPT:stop-time=3.013\n"
            "#EXTINF:2,Mara Vell - Gulls\n"
            "../cue/side.flac\n");
  side.songs.resize(1);
  EXPECT_NE(side_playlist_text(side).find("# Combination 2, side B: 1 song, 59:53 of 60:00, "
                                          "0:07 unused\n"),
            std::string::npos);
}

// Where the song sources record how long each song plays, the starts are
// where the songs start as the side plays, to the second they start in;
// a song without a recorded length counts its time in the list.
TEST(SidePlaylist, StartsFromTheRecordedLengths) {
  const struct {
    TimeValue gap;
    std::vector<std::pair<TimeValue, std::int64_t>> songs;  // list time, length in ms
    std::vector<TimeValue> starts;
  } cases[] = {
      {0, {{3, 0}, {3, 0}, {3, 0}}, {0, 3, 6}},                   // no lengths: the list times
      {0, {{3, 2500}, {3, 2500}, {3, 0}}, {0, 2, 5}},             // 2.5, 5.0 s
      {1, {{2, 1400}, {2, 1600}, {1, 900}}, {0, 2, 5}},           // 2.4, 5.0 s
      {0, {{3, 3001}, {3, 3000}, {3, 0}}, {0, 3, 6}},             // 3.001, 6.001 s
      {4, {{2456, 2450500}, {10, 0}, {10, 0}}, {0, 2454, 2468}},  // 40:54.5, 41:08.5
      {0, {{3, 0}}, {0}},
  };
  for (const auto& c : cases) {
    SidePlaylist side;
    side.name = "Combination 1";
    side.gap = c.gap;
    side.MaxTime = 3600;
    for (const auto& [seconds, length_ms] : c.songs) {
      side.songs.push_back(song("Song", seconds, "a.flac"));
      side.songs.back().length_ms = length_ms;
    }
    EXPECT_EQ(song_start_seconds(side), c.starts) << c.songs.size() << " songs, " << c.gap;
    const std::string text = side_playlist_text(side);
    for (TimeValue start : c.starts) {
      const std::string line = "# starts at " + std::to_string(start / 60) + ":" +
                               (start % 60 < 10 ? "0" : "") + std::to_string(start % 60) + "\n";
      EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    // The side's total is its list times, as the plan counts it.
    side.songs[0].length_ms = 0;
    const std::string plain = side_playlist_text(side);
    EXPECT_EQ(text.substr(0, text.find("# starts")), plain.substr(0, plain.find("# starts")));
  }
}

TEST(SidePlaylist, NamesOfABlocksSides) {
  EXPECT_EQ(playlist_name(3, 'A'), "Combination 3, side A");
  EXPECT_EQ(playlist_name(12, 'B'), "Combination 12, side B");
  EXPECT_EQ(playlist_name(1, 0), "Combination 1");
}

TEST(SidePlaylist, FileNames) {
  EXPECT_EQ(playlist_file_name("side", 1, 0), "side-1.m3u8");
  EXPECT_EQ(playlist_file_name("out/C90", 12, 'A'), "out/C90-12-A.m3u8");
  EXPECT_EQ(playlist_file_name("out/", 3, 'B'), "out/-3-B.m3u8");
}

TEST(SidePlaylist, LinesThatNameFiles) {
  const std::string absolute = "/home/u/x";
  const std::pair<std::string, std::string> cases[] = {
      {"music/a.flac", "music/a.flac"},
      {"../m\xC3\xBAsica/01 a b.flac", "../m\xC3\xBAsica/01 a b.flac"},
      {"/abs/a.flac", "/abs/a.flac"},
      // What a player would take for a comment, a URL or blanks to cut.
      {"#1.flac", "./#1.flac"},
      {" a.flac", "./ a.flac"},
      {"c:a.flac", "./c:a.flac"},
      {"http://x.flac", "./http://x.flac"},
      {"\xEF\xBB\xBF#x.flac", "./\xEF\xBB\xBF#x.flac"},
      {"a/b:c.flac", "a/b:c.flac"},
      // What a line cannot hold as it is: the absolute path as a URL.
      {"a.flac ", "file:///home/u/x"},
      {"a\tb.flac", "file:///home/u/x"},
      {"a\nb.flac", "file:///home/u/x"},
      {"caf\xE9.flac", "file:///home/u/x"},
      {"a\\b.flac", "file:///home/u/x"},
  };
  for (const auto& [relative, line] : cases) {
    EXPECT_EQ(playlist_location(relative, absolute), line) << testing::PrintToString(relative);
  }
  EXPECT_EQ(playlist_location("a\nb", "/m/a\nb caf\xE9%.flac"), "file:///m/a%0Ab%20caf%E9%25.flac");
}

// Without an absolute path the same rules hold, and what a line cannot hold
// becomes a relative URL that still names the file from the playlist.
TEST(SidePlaylist, LinesFromRelativePathsOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"bonus/07-hidden.flac", "bonus/07-hidden.flac"},
      {"#1.flac", "./#1.flac"},
      {"http://x.flac", "./http://x.flac"},
      {"bonus/a\nb caf\xE9%.flac ", "bonus/a%0Ab%20caf%E9%25.flac%20"},
      {"a\tb.flac", "a%09b.flac"},
  };
  for (const auto& [relative, line] : cases) {
    EXPECT_EQ(relative_playlist_location(relative), line) << testing::PrintToString(relative);
  }
}

}  // namespace
}  // namespace reelcalc
