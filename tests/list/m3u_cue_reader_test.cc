// The M3U and CUE readers on bytes, and the track times of a sheet.
#include "list/m3u_cue_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace reelcalc {
namespace {

// An entry as a line of text, so that a table can say what each should be.
std::string shown(const PlaylistEntry& entry) {
  std::string text = std::to_string(entry.line) + ":" + entry.location;
  if (!entry.local) text += " [url]";
  if (entry.has_extinf)
    text += " [" + std::to_string(entry.extinf_ms) + " ms, '" + entry.extinf_title + "']";
  return text;
}

std::vector<std::string> shown_m3u(const std::string& bytes) {
  std::vector<std::string> lines;
  for (const PlaylistEntry& entry : read_m3u(bytes)) lines.push_back(shown(entry));
  return lines;
}

TEST(ReadM3u, EntriesInOrder) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"plain paths",
       "a.flac\nsub/b.mp3\n/abs/c.ogg\n",
       {"1:a.flac", "2:sub/b.mp3", "3:/abs/c.ogg"}},
      {"no line end at the end", "a.flac\nb.flac", {"1:a.flac", "2:b.flac"}},
      {"CR LF, blank lines, blanks around",
       "\r\n  a.flac \t\r\n\r\nb c.flac\r\n",
       {"2:a.flac", "4:b c.flac"}},
      {"lone CR line ends", "a.flac\rb.flac\r", {"1:a.flac", "2:b.flac"}},
      {"byte-order mark", "\xEF\xBB\xBF#EXTM3U\na.flac\n", {"2:a.flac"}},
      {"a mark only counts at the start",
       "a.flac\n\xEF\xBB\xBF"
       "b.flac\n",
       {"1:a.flac",
        "2:\xEF\xBB\xBF"
        "b.flac"}},
      {"comments", "#EXTM3U\n# a note\n#EXTGRP:x\na.flac\n", {"4:a.flac"}},
      {"EXTINF",
       "#EXTINF:187,Low Tide - Kingfisher\nk.mp3\n",
       {"2:k.mp3 [187000 ms, 'Low Tide - Kingfisher']"}},
      {"EXTINF in any case, fraction",
       "#extinf:3.25,T\na\n#EXTINF:1.0004,U\nb\n",
       {"2:a [3250 ms, 'T']", "4:b [1001 ms, 'U']"}},
      {"EXTINF unknown length", "#EXTINF:-1,Radio\nr.mp3\n", {"2:r.mp3 [0 ms, 'Radio']"}},
      {"EXTINF with attributes",
       "#EXTINF:61 tvg-id=\"x\",Title, with comma\nt.mp3\n",
       {"2:t.mp3 [61000 ms, 'Title, with comma']"}},
      {"EXTINF without a comma or number",
       "#EXTINF:\na\n#EXTINF:abc,X\nb\n",
       {"2:a [0 ms, '']", "4:b [0 ms, 'X']"}},
      {"EXTINF only for the next entry",
       "#EXTINF:5,A\n\n# note\na\nb\n",
       {"4:a [5000 ms, 'A']", "5:b"}},
      {"the later EXTINF wins", "#EXTINF:5,A\n#EXTINF:6,B\na\n", {"3:a [6000 ms, 'B']"}},
      {"EXTINF at the end names nothing", "a\n#EXTINF:5,A\n", {"1:a"}},
      {"file URLs",
       "file:///music/a%20b.flac\nFILE://localhost/m/%41.mp3\nfile:///x%2\n",
       {"1:/music/a b.flac", "2:/m/A.mp3", "3:/x%2"}},
      {"URLs that name no local file",
       "http://host/a.mp3\nfile://otherhost/a.flac\nfile://\nfile:///a%00b\n",
       {"1:http://host/a.mp3 [url]", "2:file://otherhost/a.flac [url]", "3:file:// [url]",
        "4:file:///a%00b [url]"}},
      {"a colon is no URL", "C:/a.mp3\nsong: live.flac\n", {"1:C:/a.mp3", "2:song: live.flac"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_m3u(c.bytes), c.entries) << c.what;
}

std::string shown(const CueTrack& track) {
  return std::to_string(track.number) + " [" + track.file + "] '" + track.performer + "' '" +
         track.title + "' " + (track.has_start ? std::to_string(track.start_frames) : "-");
}

std::vector<std::string> shown_cue(const std::string& bytes) {
  std::vector<std::string> lines;
  for (const CueTrack& track : read_cue(bytes)) lines.push_back(shown(track));
  return lines;
}

// The reader fed piece by piece, cut anywhere (inside a CR LF, a
// byte-order mark, an #EXTINF line), against the same bytes read whole;
// and a visitor's false ends the reading at that entry.
TEST(M3uReader, PiecesAgainstTheWholePlaylist) {
  const std::vector<std::string> parts = {"a.flac",
                                          "#EXTINF:12,Title",
                                          "#EXTINF:-1,",
                                          "  b c.mp3 ",
                                          "file:///m/x%20y.ogg",
                                          "http://radio/x",
                                          "#note",
                                          "\r",
                                          "\n",
                                          "\r\n",
                                          " ",
                                          "\xEF\xBB\xBF"};
  std::mt19937 random(26);
  for (int round = 0; round < 500; ++round) {
    std::string bytes;
    const int count = 1 + static_cast<int>(random() % 20);
    for (int i = 0; i < count; ++i) bytes += parts[random() % parts.size()];
    std::vector<std::string> pieces;
    const M3uReader::EntryVisitor keep = [&](const PlaylistEntry& entry) {
      pieces.push_back(shown(entry));
      return true;
    };
    M3uReader reader;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t n = 1 + random() % 7;
      reader.add(std::string_view(bytes).substr(at, n), keep);
      at += n;
    }
    reader.finish(keep);
    EXPECT_EQ(pieces, shown_m3u(bytes)) << testing::PrintToString(bytes);
  }
  int seen = 0;
  M3uReader reader;
  EXPECT_FALSE(reader.add("a\nb\nc\n", [&](const PlaylistEntry&) { return ++seen < 2; }));
  EXPECT_EQ(seen, 2);
}

TEST(ReadCue, TracksWithTheirFileNamesAndStarts) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> tracks;
  };
  const Case cases[] = {
      {"a sheet",
       "PERFORMER \"Sheet Band\"\nTITLE \"Album\"\nFILE \"a b.flac\" WAVE\n"
       "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 00 00:00:00\n    INDEX 01 00:00:32\n"
       "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    PERFORMER \"Guest\"\n    INDEX 01 03:07:74\n",
       {"1 [a b.flac] 'Sheet Band' 'One' 32", "2 [a b.flac] 'Guest' 'Two' 14099"}},
      {"keywords in any case, unquoted values, CR LF, a BOM",
       "\xEF\xBB\xBF"
       "file side.wav WAVE\r\ntrack 5 audio\r\ntitle Word\r\nindex 1 100:00:00\r\n",
       {"5 [side.wav] '' 'Word' 450000"}},
      {"one FILE a track",
       "FILE \"1.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
       "FILE \"2.flac\" WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
       {"1 [1.flac] '' '' 0", "2 [2.flac] '' '' 0"}},
      {"bad INDEX times",
       "TRACK 1 AUDIO\nINDEX 01 00:60:00\nTRACK 2 AUDIO\nINDEX 01 00:00:75\n"
       "TRACK 3 AUDIO\nINDEX 01 0:0\nTRACK 4 AUDIO\nINDEX 01 -1:00:00\n",
       {"1 [] '' '' -", "2 [] '' '' -", "3 [] '' '' -", "4 [] '' '' -"}},
      {"only the first INDEX 01 counts",
       "TRACK 1 AUDIO\nINDEX 01 00:01:00\nINDEX 01 00:02:00\n",
       {"1 [] '' '' 75"}},
      {"no track number", "TRACK\nTRACK x AUDIO\n", {"1 [] '' '' -", "2 [] '' '' -"}},
      {"an unclosed quote runs to the line end",
       "TRACK 1 AUDIO\nTITLE \"Open\n",
       {"1 [] '' 'Open' -"}},
      {"nothing before a TRACK is a track", "TITLE x\nINDEX 01 00:00:00\nREM x\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_cue(c.bytes), c.tracks) << c.what;
}

TEST(ReadCue, OnlyAudioTracksHoldSongs) {
  const std::pair<const char*, bool> cases[] = {
      {"TRACK 01 AUDIO", true},       {"track 1 audio", true},
      {"TRACK 01 \"AUDIO\"", true},   {"TRACK 01", true},  // a hand-written sheet may leave it out
      {"TRACK 01 MODE1/2352", false}, {"TRACK 01 MODE1/2048", false},
      {"TRACK 01 MODE2/2336", false}, {"TRACK 01 MODE2/2352", false},
      {"TRACK 01 CDI/2352", false},   {"TRACK 01 CDG", false},
      {"TRACK 01 AUDIO2", false},
  };
  for (const auto& [line, audio] : cases) {
    std::vector<CueTrack> tracks = read_cue(std::string(line) + "\nINDEX 01 00:00:00\n");
    ASSERT_EQ(tracks.size(), 1u) << line;
    EXPECT_EQ(tracks[0].audio, audio) << line;
    EXPECT_TRUE(tracks[0].has_start) << line;
  }
}

// cue_track_spans with files of the given lengths; a file not in the map
// cannot be read.
std::vector<std::string> spans(const std::string& sheet,
                               const std::map<std::string, std::int64_t>& files,
                               std::vector<std::string>* asked = nullptr) {
  auto length = [&](const std::string& file, FileLength* length, std::string* error) {
    if (asked) asked->push_back(file);
    auto found = files.find(file);
    if (found == files.end()) {
      *error = "no " + file;
      return false;
    }
    *length = {found->second, 1000};  // milliseconds
    return true;
  };
  std::vector<std::string> out;
  for (const CueSpan& span : cue_track_spans(read_cue(sheet), length))
    out.push_back(span.error.empty() ? std::to_string(span.seconds) : span.error);
  return out;
}

TEST(CueTrackSpans, FromMarkToMarkAndTheLastToTheFileEnd) {
  const std::string sheet =
      "FILE \"a.flac\" WAVE\nTRACK 1 AUDIO\nINDEX 01 00:00:00\nTRACK 2 AUDIO\n"
      "INDEX 01 00:01:30\nTRACK 3 AUDIO\nINDEX 01 00:03:00\n";
  std::vector<std::string> asked;
  // 1.4 s and 1.6 s round up to 2; the last track has 5 s - 3 s.
  EXPECT_EQ(spans(sheet, {{"a.flac", 5000}}, &asked), (std::vector<std::string>{"2", "2", "2"}));
  EXPECT_EQ(asked, std::vector<std::string>{"a.flac"});  // for the last track alone
  EXPECT_EQ(spans(sheet, {{"a.flac", 5001}}), (std::vector<std::string>{"2", "2", "3"}));
  // A frame past a whole second needs one more second.
  EXPECT_EQ(spans("FILE a WAVE\nTRACK 1 AUDIO\nINDEX 01 00:00:00\nTRACK 2 AUDIO\n"
                  "INDEX 01 00:02:01\nTRACK 3 AUDIO\nINDEX 01 00:04:01\n",
                  {{"a", 4014}}),
            (std::vector<std::string>{"3", "2", "1"}));
  // Without the file only the last track is lost.
  EXPECT_EQ(spans(sheet, {}), (std::vector<std::string>{"2", "2", "no a.flac"}));
}

// The last track is timed from its file's exact length in samples, not
// from milliseconds already rounded: 2,646,583 samples at 44.1 kHz are
// 60.01322 s, which less one frame (13.3 ms) is just under a minute; the
// file's milliseconds rounded up (60,014) would make it 1:01.
TEST(CueTrackSpans, TheLastTrackFromTheExactSampleCount) {
  auto length = [](const std::string&, FileLength* file, std::string*) {
    *file = {2646583, 44100};
    return true;
  };
  const std::vector<CueSpan> spans =
      cue_track_spans(read_cue("FILE a.flac WAVE\nTRACK 1 AUDIO\nINDEX 01 00:00:01\n"), length);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].error, "");
  EXPECT_EQ(spans[0].seconds, 60);
  EXPECT_EQ(spans[0].length_ms, 60000);
  EXPECT_EQ(spans[0].end_frames, 4501);  // 4500.99 frames, to a whole frame
}

TEST(CueTrackSpans, DataTracksEndTheTrackBeforeAndAreNoSongs) {
  std::vector<std::string> asked;
  // A data track in the same image ends the audio before it; a data track
  // last in its file needs no length of it, with or without a start.
  EXPECT_EQ(spans("FILE cd.bin BINARY\nTRACK 1 AUDIO\nINDEX 01 00:00:00\n"
                  "TRACK 2 MODE1/2352\nINDEX 01 00:02:00\n"
                  "FILE extras.bin BINARY\nTRACK 3 MODE2/2352\n",
                  {}, &asked),
            (std::vector<std::string>{"2", "0", "0"}));
  EXPECT_EQ(asked, std::vector<std::string>{});
  // A data track first (a game's disc): the audio after it is timed as ever.
  EXPECT_EQ(spans("FILE cd.bin BINARY\nTRACK 1 MODE1/2352\nINDEX 01 00:00:00\n"
                  "TRACK 2 AUDIO\nINDEX 01 00:10:00\nTRACK 3 AUDIO\nINDEX 01 00:12:30\n",
                  {{"cd.bin", 14000}}, &asked),
            (std::vector<std::string>{"0", "3", "2"}));
  EXPECT_EQ(asked, std::vector<std::string>{"cd.bin"});
}

TEST(CueTrackSpans, Faults) {
  // A track without a start is skipped; the one before it runs to the next start.
  EXPECT_EQ(spans("FILE a WAVE\nTRACK 1 AUDIO\nINDEX 01 00:00:00\nTRACK 2 AUDIO\n"
                  "TRACK 3 AUDIO\nINDEX 01 00:02:74\n",
                  {{"a", 5000}}),
            (std::vector<std::string>{"3", "it has no INDEX 01", "3"}));
  // One whose time does not read says so, with the time.
  EXPECT_EQ(spans("FILE a WAVE\nTRACK 1 AUDIO\nINDEX 01 00:00:00\nTRACK 2 AUDIO\n"
                  "INDEX 01 00:61:00\nTRACK 3 AUDIO\nINDEX 01\nTRACK 4 AUDIO\n"
                  "INDEX 01 00:02:74\n",
                  {{"a", 5000}}),
            (std::vector<std::string>{
                "3",
                "its INDEX 01 time 00:61:00 does not read as MM:SS:FF (seconds below 60, "
                "frames below 75)",
                "its INDEX 01 gives no time", "3"}));
  // Each file's last track ends with that file.
  EXPECT_EQ(spans("FILE a WAVE\nTRACK 1 AUDIO\nINDEX 01 00:00:00\nFILE b WAVE\nTRACK 2 AUDIO\n"
                  "INDEX 01 00:00:00\n",
                  {{"a", 2500}, {"b", 1000}}),
            (std::vector<std::string>{"3", "1"}));
  EXPECT_EQ(spans("FILE a WAVE\nTRACK 1 AUDIO\nINDEX 01 00:02:00\nTRACK 2 AUDIO\n"
                  "INDEX 01 00:02:00\nTRACK 3 AUDIO\nINDEX 01 00:01:00\n",
                  {{"a", 3000}}),
            (std::vector<std::string>{"its INDEX 01 does not come before the next track's",
                                      "its INDEX 01 does not come before the next track's", "2"}));
  EXPECT_EQ(spans("FILE a WAVE\nTRACK 1 AUDIO\nINDEX 01 00:05:00\n", {{"a", 5000}}),
            (std::vector<std::string>{"its INDEX 01 lies past the end of its audio file"}));
}

}  // namespace
}  // namespace reelcalc

namespace reelcalc {
namespace {

// Generated sheets over a few files, read and timed, against the times
// worked out from the generated marks by counting up whole seconds.
TEST(CueTrackSpans, GeneratedSheetsAgainstCounting) {
  std::mt19937 random(75);
  for (int round = 0; round < 500; ++round) {
    struct Generated {
      std::string file;
      bool has_start;
      std::int64_t frames;
    };
    std::vector<Generated> generated;
    std::map<std::string, std::int64_t> lengths;
    std::string sheet = random() % 2 ? "\xEF\xBB\xBFREM made\n" : "";
    const char* eol = random() % 2 ? "\r\n" : "\n";
    int files = 1 + random() % 3;
    for (int f = 0; f < files; ++f) {
      std::string file = "side " + std::to_string(f) + ".flac";
      sheet += std::string(random() % 2 ? "FILE" : "file") + " \"" + file + "\" WAVE" + eol;
      std::int64_t frames = random() % 200;
      int tracks = 1 + random() % 6;
      for (int t = 0; t < tracks; ++t) {
        bool has_start = random() % 8 != 0;
        sheet += "  TRACK " + std::to_string(generated.size() + 1) + " AUDIO" + eol;
        if (has_start) {
          char mark[32];
          std::snprintf(mark, sizeof mark, "%02d:%02d:%02d", static_cast<int>(frames / 75 / 60),
                        static_cast<int>(frames / 75 % 60), static_cast<int>(frames % 75));
          sheet += std::string("    INDEX 01 ") + mark + eol;
        }
        generated.push_back({file, has_start, frames});
        if (has_start) frames += 1 + random() % (75 * 300);
      }
      lengths[file] = frames * 1000 / 75 + random() % 3000;
    }
    // Whole seconds that hold `need` units, `per_second` of them a second.
    auto counted = [](std::int64_t need, std::int64_t per_second) {
      std::int64_t seconds = 0;
      while (seconds * per_second < need) ++seconds;
      return seconds;
    };
    std::vector<std::string> expected;
    for (size_t i = 0; i < generated.size(); ++i) {
      if (!generated[i].has_start) {
        expected.push_back("it has no INDEX 01");
        continue;
      }
      size_t next = i + 1;
      while (next < generated.size() && !generated[next].has_start) ++next;
      std::int64_t seconds;
      if (next < generated.size() && generated[next].file == generated[i].file) {
        seconds = counted(generated[next].frames - generated[i].frames, 75);
      } else {
        seconds = counted(lengths[generated[i].file] * 75 - generated[i].frames * 1000, 75000);
      }
      expected.push_back(seconds > 0 ? std::to_string(seconds)
                                     : "its INDEX 01 lies past the end of its audio file");
    }
    ASSERT_EQ(spans(sheet, lengths), expected) << sheet;
  }
}

}  // namespace
}  // namespace reelcalc
