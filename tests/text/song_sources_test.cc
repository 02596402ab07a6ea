// The song sources after a list: their encoding, the block's exact text,
// reading it back, the near-misses the reader refuses, and the check
// against the list.
#include "text/song_sources.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "text/song_list_reader.h"

namespace reelcalc {
namespace {

using Kind = SongSource::Kind;

// Sets no kind, so it relies on a new SongSource being a file; track() and url() build on it and
// overwrite the kind. The path is given as plain bytes, and the percent-encoding happens when the
// block is written.
SongSource file(int number, std::string path, std::string title) {
  SongSource source;
  source.number = number;
  source.location = std::move(path);
  source.title = std::move(title);
  return source;
}

// Start and end count frames of 1/75 second: 6900 is 92 seconds, written as 01:32:00.
SongSource track(int number, std::string path, std::int64_t start, std::int64_t end,
                 std::string title) {
  SongSource source = file(number, std::move(path), std::move(title));
  source.kind = Kind::kTrack;
  source.start_frames = start;
  source.end_frames = end;
  return source;
}

SongSource url(int number, std::string address, std::string title) {
  SongSource source = file(number, std::move(address), std::move(title));
  source.kind = Kind::kUrl;
  return source;
}

// Takes its source by value and returns the changed copy, so it can wrap any of the three helpers
// inside a list of sources.
SongSource timed(SongSource source, std::int64_t length_ms) {
  source.length_ms = length_ms;
  return source;
}

// Puts a source into one string, so that a single EXPECT_EQ compares its fields and a failure
// shows them all side by side. The album is left out and has to be checked on its own.
std::string shown(const SongSource& source) {
  // The names stand in the order of the Kind values, which index this array; a new or moved kind
  // needs the same change here.
  const char* kinds[] = {"file", "track", "url"};
  std::string text = std::to_string(source.number) + " " + kinds[static_cast<int>(source.kind)] +
                     " [" + source.location + "]";
  if (source.kind == Kind::kTrack) {
    text += " " + std::to_string(source.start_frames) + "-" + std::to_string(source.end_frames);
  }
  return text + " " + std::to_string(source.length_ms) + " ms '" + source.title + "'";
}

// The encoding works byte by byte, so a name that is not valid UTF-8 survives: a lone E9 byte
// becomes %E9. The percent sign itself becomes %25, or a name that already holds "%20" would
// decode to something else. Slashes stay, which keeps the path readable.
TEST(SongSources, PercentEncoding) {
  const std::pair<std::string, std::string> cases[] = {
      {"/music/01-open_road.flac", "/music/01-open_road.flac"},
      {"a b\tc\nd", "a%20b%09c%0Ad"},
      {"100%.flac", "100%25.flac"},
      {"caf\xE9 caf\xC3\xA9", "caf%E9%20caf%C3%A9"},
      {"*star #1?.mp3", "*star%20%231%3F.mp3"},
      {"(live)!$&'+,;=:@~.ogg", "(live)!$&'+,;=:@~.ogg"},
      {"\"<>[\\]^`{|}\x7f", "%22%3C%3E%5B%5C%5D%5E%60%7B%7C%7D%7F"},
      {std::string("\0", 1), "%00"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(percent_encoded(bytes), text) << testing::PrintToString(bytes);
    std::string back;
    EXPECT_TRUE(percent_decoded(text, &back)) << text;
    EXPECT_EQ(back, bytes) << text;
  }
  // The writer uses capital hex digits, but the reader takes small ones as well.
  std::string back;
  EXPECT_TRUE(percent_decoded("%c3%a9", &back));
  EXPECT_EQ(back, "\xC3\xA9");
  for (const char* bad : {"%", "%4", "a%zz", "%g0", "x%"}) {
    EXPECT_FALSE(percent_decoded(bad, &back)) << bad;
  }
}

// 14440 frames are 192 whole seconds and 40 frames over, so 03:12:40. The minutes have at least
// two digits and may grow past them: 450000 frames give 100:00:00.
TEST(SongSources, CueTimes) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "00:00:00"},
      {74, "00:00:74"},
      {75, "00:01:00"},
      {14440, "03:12:40"},
      {60 * 75 * 100, "100:00:00"},
  };
  for (const auto& [frames, text] : cases) EXPECT_EQ(cue_time_text(frames), text) << frames;
}

// The location is percent-encoded but the title goes out as it is, star included. A track has its
// two times between the path and the length, so its line has two fields more than a file's.
TEST(SongSources, TheBlockAsWritten) {
  const std::vector<SongSource> sources = {
      timed(file(1, "music/01 Open Road.flac", "The Wayfarers - Open Road"), 180001),
      timed(track(2, "/rips/side.flac", 6900, 14440, "*Mara Vell - Gulls"), 100534),
      timed(url(3, "http://radio.example/a b", "Stream Radio"), 0),
  };
  const std::string lines =
      "1\tfile\tmusic/01%20Open%20Road.flac\t180001\tThe Wayfarers - Open Road\n"
      "2\ttrack\t/rips/side.flac\t01:32:00\t03:12:40\t100534\t*Mara Vell - Gulls\n"
      "3\turl\thttp://radio.example/a%20b\t0\tStream Radio\n";
  EXPECT_EQ(song_sources_text(sources),
            "Song sources written by reelcalc-list, with lengths, paths from the list's folder:\n" +
                lines);
  // The base changes the first line and nothing else: paths are written as given, not converted
  // from one folder to the other.
  EXPECT_EQ(
      song_sources_text(sources, SourcesBase::kWorkingFolder),
      "Song sources written by reelcalc-list, with lengths, paths from the working folder:\n" +
          lines);
}

// A block without lengths (its first line says so): no LENGTH field,
// paths from the list's folder.
TEST(SongSources, ReadsBlocksWithoutLengths) {
  const std::string without_lengths =
      "Song sources written by reelcalc-list:\n"
      "1\tfile\tmusic/01%20Open%20Road.flac\tThe Wayfarers - Open Road\n"
      "2\ttrack\t/rips/side.flac\t01:32:00\t03:12:40\t*Mara Vell - Gulls\n"
      "3\turl\thttp://radio.example/a%20b\tStream Radio\n";
  std::vector<SongSource> read;
  std::string error;
  // Starts at the value the block does not have, so the check below fails if the reader leaves it
  // alone.
  SourcesBase base = SourcesBase::kWorkingFolder;
  ASSERT_EQ(read_song_sources(without_lengths, &read, &error, &base), SourcesStatus::kOk) << error;
  EXPECT_EQ(base, SourcesBase::kListFolder);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(shown(read[0]), "1 file [music/01 Open Road.flac] 0 ms 'The Wayfarers - Open Road'");
  EXPECT_EQ(shown(read[1]), "2 track [/rips/side.flac] 6900-14440 0 ms '*Mara Vell - Gulls'");
  // A path is decoded on reading, while a URL keeps its %20 as written.
  EXPECT_EQ(shown(read[2]), "3 url [http://radio.example/a%20b] 0 ms 'Stream Radio'");
  // Where a block with lengths has its LENGTH, one without has its title.
  ASSERT_EQ(read_song_sources("Song sources written by reelcalc-list:\n1\tfile\ta.flac\t2000\tA\n",
                              &read, &error),
            SourcesStatus::kOk);
  // The title is the rest of the line after the last fixed field, so the tab inside it does not
  // split it.
  EXPECT_EQ(shown(read[0]), "1 file [a.flac] 0 ms '2000\tA'");
}

TEST(SongSources, TheBaseOfItsPaths) {
  const std::vector<SongSource> sources = {timed(file(1, "a.flac", "A"), 2000)};
  for (SourcesBase written : {SourcesBase::kListFolder, SourcesBase::kWorkingFolder}) {
    std::vector<SongSource> read;
    std::string error;
    SourcesBase base = written == SourcesBase::kListFolder ? SourcesBase::kWorkingFolder
                                                           : SourcesBase::kListFolder;
    ASSERT_EQ(read_song_sources(song_sources_text(sources, written), &read, &error, &base),
              SourcesStatus::kOk);
    EXPECT_EQ(base, written);
    EXPECT_EQ(read[0].length_ms, 2000);
  }
}

TEST(SongSources, ReadsBackWhatItWrites) {
  // These sit at the edges of the format. A blank path, and one with a tab and a newline, need the
  // encoding; a tab in a title works because the title comes last. 999999999999 ms has the most
  // digits a length may have, the track from 0 to 1 is the shortest one allowed, and the title
  // "12" could be mistaken for a length.
  const std::vector<SongSource> sources = {
      file(1, " ", "Blank"),
      timed(file(2, "a\tb\nc%d\xE9.wav", "Odd name\twith a tab"), 1),
      timed(file(3, "*star.flac", " *Starlight"), 999999999999),
      timed(track(4, "../cue/side.flac", 0, 1, "*Harbour Lights"), 14),
      track(5, "side.flac", 75 * 60 * 75, 75 * 60 * 75 + 74, "Long"),
      timed(url(6, "http://radio.example/stream", "Stream"), 131250),
      timed(file(7, "12.flac", "12"), 12),
  };
  const std::string text = song_sources_text(sources);
  // The reader has to find the block's first line among other text and stop at the empty line
  // after the songs, so the notes on either side must change nothing.
  for (const std::string& rest : {text, "notes before\n\n" + text + "\nnotes after\n"}) {
    std::vector<SongSource> read;
    std::string error;
    ASSERT_EQ(read_song_sources(rest, &read, &error), SourcesStatus::kOk) << error;
    ASSERT_EQ(read.size(), sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) EXPECT_EQ(shown(read[i]), shown(sources[i]));
  }
  // CR LF line ends, as an editor on Windows saves the list.
  std::string crlf;
  // Every newline in the text is a line end, because the one in the second song's path was written
  // as %0A. The replacement therefore alters no field.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::vector<SongSource> read;
  std::string error;
  ASSERT_EQ(read_song_sources(crlf, &read, &error), SourcesStatus::kOk) << error;
  EXPECT_EQ(read.size(), sources.size());
  EXPECT_EQ(read[1].title, "Odd name\twith a tab");
  // A carriage return anywhere is dropped, as the list's reader drops it.
  ASSERT_EQ(read_song_sources(std::string(kSourcesHeader) + "\n1\tfi\rle\ta.flac\tMor\rning\r\r\n",
                              &read, &error),
            SourcesStatus::kOk)
      << error;
  EXPECT_EQ(shown(read[0]), "1 file [a.flac] 0 ms 'Morning'");
}

// Albums: written after the length where asked, any bytes surviving, read
// back; a block without them reads as before, with no album.
TEST(SongSources, AlbumsReadBackAndOldBlocksStillRead) {
  std::vector<SongSource> sources = {
      timed(file(1, "a/1.flac", "One"), 1000),
      timed(track(2, "cue/side.flac", 0, 75, "*Two"), 2000),
      timed(url(3, "http://radio.example/stream", "Three"), 3000),
  };
  // The first album holds a literal "%20", which must go out as "%2520" to come back unchanged.
  // The second is empty yet still an album, so has_album stays true. The third shows that albums
  // are encoded more lightly than paths: blanks and UTF-8 stay, while 7F does not.
  const char* albums[] = {"Blue %20 Train\tand\nmore", "", "caf\xC3\xA9 \x7F"};
  for (std::size_t i = 0; i < sources.size(); ++i) {
    sources[i].has_album = true;
    sources[i].album = albums[i];
  }
  const std::string text = song_sources_text(sources, SourcesBase::kWorkingFolder, true);
  EXPECT_EQ(text, std::string(kSourcesHeaderWithAlbumsFromWorkingFolder) +
                      "\n1\tfile\ta/1.flac\t1000\tBlue %2520 Train%09and%0Amore\tOne\n"
                      "2\ttrack\tcue/side.flac\t00:00:00\t00:01:00\t2000\t\t*Two\n"
                      "3\turl\thttp://radio.example/stream\t3000\tcaf\xC3\xA9 %7F\tThree\n");
  std::vector<SongSource> read;
  std::string error;
  SourcesBase base = SourcesBase::kListFolder;
  ASSERT_EQ(read_song_sources(text, &read, &error, &base), SourcesStatus::kOk) << error;
  EXPECT_EQ(base, SourcesBase::kWorkingFolder);
  ASSERT_EQ(read.size(), sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(shown(read[i]), shown(sources[i]));
    EXPECT_TRUE(read[i].has_album);
    EXPECT_EQ(read[i].album, sources[i].album);
  }
  // Without with_albums the block is as it was, and reads without albums.
  const std::string old = song_sources_text(sources);
  // rfind with position 0 can match at the start alone, so this tests how the text begins.
  EXPECT_EQ(
      old.rfind(std::string(kSourcesHeaderFromListFolder) + "\n1\tfile\ta/1.flac\t1000\tOne\n", 0),
      0u);
  ASSERT_EQ(read_song_sources(old, &read, &error), SourcesStatus::kOk) << error;
  // The vector still held the songs of the album block before this read, so the check also shows
  // that the reader replaces old contents and does not add to them.
  EXPECT_FALSE(read[0].has_album);
  EXPECT_EQ(read[1].title, "*Two");
  // An album block whose line lacks the album field is broken.
  EXPECT_EQ(read_song_sources(std::string(kSourcesHeaderWithAlbumsFromListFolder) +
                                  "\n1\tfile\ta.flac\t1000\tOne\n",
                              &read, &error),
            SourcesStatus::kBad);
}

TEST(SongSources, NoBlock) {
  // The first line must match whole: without its colon, or with a blank before it, it is ordinary
  // text. The answer is then kNone and not kBad, since a list without song sources is no error.
  for (const char* rest : {"", "\n", "notes\nmore notes\n", "Song sources written by reelcalc-list",
                           " Song sources written by reelcalc-list:\n1\tfile\ta\tA\n"}) {
    std::vector<SongSource> read;
    std::string error;
    EXPECT_EQ(read_song_sources(rest, &read, &error), SourcesStatus::kNone)
        << testing::PrintToString(rest);
  }
  // A block may end at once, or at an empty line: what follows is not read.
  std::vector<SongSource> read;
  std::string error;
  EXPECT_EQ(read_song_sources("Song sources written by reelcalc-list:\n\n9\tbad\n", &read, &error),
            SourcesStatus::kOk);
  EXPECT_TRUE(read.empty());
}

TEST(SongSources, RefusesABrokenBlock) {
  const std::string head = "Song sources written by reelcalc-list:\n1\tfile\ta.flac\tA\n";
  const std::string fields =
      "it is not a song's number, its kind, where it is and its title, apart by tabs";
  const std::string times = "a track needs its start and its end as minutes:seconds:frames";
  // A track with one time missing is told about its times, not about its fields, because its title
  // lands where the end should be. Seconds stop at 59 and frames at 74. A track that ends on its
  // starting frame is refused like one that ends earlier. The %00 decodes without trouble and is
  // refused afterwards, as part of a path.
  const std::pair<std::string, std::string> cases[] = {
      {"2 file b.flac B", fields},
      {"2\tfile\tb.flac", fields},
      {"2\tfile", fields},
      {"x\tfile\tb.flac\tB", "it does not start with a song number from 1 to 99"},
      {"0\tfile\tb.flac\tB", "it does not start with a song number from 1 to 99"},
      {"100\tfile\tb.flac\tB", "it does not start with a song number from 1 to 99"},
      {"+2\tfile\tb.flac\tB", "it does not start with a song number from 1 to 99"},
      {"2\tFILE\tb.flac\tB", "its kind is none of file, track and url"},
      {"2\tfile\t\tB", "the path is empty"},
      {"2\turl\t\tB", "the URL is empty"},
      {"2\tfile\t100%.flac\tB", "the path has a '%' without two hex digits after it"},
      {"2\tfile\ta%00b\tB", "the path holds a NUL byte, which no file name can"},
      {"2\ttrack\tb.flac\t00:00:00\tB", times},
      {"2\ttrack\tb.flac\t0:00\t0:01\tB", times},
      {"2\ttrack\tb.flac\t00:60:00\t01:00:00\tB", times},
      {"2\ttrack\tb.flac\t00:00:75\t01:00:00\tB", times},
      {"2\ttrack\tb.flac\t00:01:00\t00:01:00\tB", "the track ends before it starts"},
      {"2\ttrack\tb.flac\t00:02:00\t00:01:00\tB", "the track ends before it starts"},
  };
  for (const auto& [line, why] : cases) {
    std::vector<SongSource> read;
    std::string error;
    EXPECT_EQ(read_song_sources(head + line + "\n", &read, &error), SourcesStatus::kBad) << line;
    EXPECT_EQ(error, "line 3: " + why) << line;
  }
}

TEST(SongSources, RefusesABrokenBlockWithLengths) {
  const std::string head =
      "Song sources written by reelcalc-list, with lengths, paths from the working folder:\n"
      "1\tfile\ta.flac\t2000\tA\n";
  const std::string fields =
      "it is not a song's number, its kind, where it is, its length and its title, apart by tabs";
  const std::string length =
      "its length is not a whole number of milliseconds (0 for none) before its title";
  // A length has at most 12 digits, so 1000000000000 is the first value too large. A line in the
  // form without lengths has its title where the length belongs and gets the length message; a
  // line that stops after the path gets the one about fields.
  const std::pair<std::string, std::string> cases[] = {
      {"2\tfile\tb.flac", fields},
      {"2\tfile\tb.flac\tB", length},  // a line of a block without lengths
      {"2\tfile\tb.flac\t\tB", length},
      {"2\tfile\tb.flac\t-1\tB", length},
      {"2\tfile\tb.flac\t2.5\tB", length},
      {"2\tfile\tb.flac\t1000000000000\tB", length},  // 13 digits
      {"2\turl\thttp://x\tB", length},
      {"2\ttrack\tb.flac\t00:00:00\t00:01:00\tB", length},
  };
  for (const auto& [line, why] : cases) {
    std::vector<SongSource> read;
    std::string error;
    EXPECT_EQ(read_song_sources(head + line + "\n", &read, &error), SourcesStatus::kBad) << line;
    EXPECT_EQ(error, "line 3: " + why) << line;
  }
}

// The read status is dropped, so pass well-formed lists: a refused one would surface later as a
// puzzling mismatch.
SongList list_of(const std::string& bytes) {
  std::istringstream in(bytes);
  SongList list;
  read_song_list(in, list);
  return list;
}

TEST(SongSources, MatchTheList) {
  const SongList list = list_of("0\n1:00\n9:00\nMorning\n2:40\n*Night Train\n3:15\n");
  struct Case {
    const char* what;
    std::vector<SongSource> sources;
    std::string error;  // "" when they match
  };
  // Titles are compared without their leading star and without the newline the list keeps, and the
  // messages show them that way too. The sources are taken in list order and the first difference
  // is reported, so swapped songs are named at song 1. Surplus sources come up once the songs of
  // the list have matched.
  const Case cases[] = {
      {"as written", {file(1, "m.flac", "Morning"), file(2, "n.flac", "*Night Train")}, ""},
      // Marking a song as required, or no longer, after the list was made.
      {"stars may change", {file(1, "m.flac", "*Morning"), file(2, "n.flac", "Night Train")}, ""},
      {"a title changed",
       {file(1, "m.flac", "Morning"), file(2, "n.flac", "Night Bus")},
       "song 2 of the list (Night Train) does not match the song sources, which name Night Bus"},
      {"blanks count",
       {file(1, "m.flac", "Morning "), file(2, "n.flac", "*Night Train")},
       "song 1 of the list (Morning) does not match the song sources, which name Morning "},
      {"songs swapped",
       {file(1, "n.flac", "*Night Train"), file(2, "m.flac", "Morning")},
       "song 1 of the list (Morning) does not match the song sources, which name Night Train"},
      {"numbers out of order",
       {file(2, "n.flac", "Morning"), file(1, "m.flac", "*Night Train")},
       "the song sources name song 2 where song 1 of the list (Morning) should be"},
      {"a song missing",
       {file(1, "m.flac", "Morning")},
       "song 2 of the list (Night Train) is not in the song sources"},
      {"none at all", {}, "song 1 of the list (Morning) is not in the song sources"},
      {"a song too many",
       {file(1, "m.flac", "Morning"), file(2, "n.flac", "*Night Train"), file(3, "x.flac", "X")},
       "the song sources name 3 songs, but the list has 2"},
  };
  for (const Case& c : cases) {
    std::string error;
    // An empty expected text stands for a match, so the function must return true and leave the
    // error empty together.
    EXPECT_EQ(sources_match_list(list, c.sources, &error), c.error.empty()) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

}  // namespace
}  // namespace reelcalc
