// reelcalc-list's song sources: the block after the list for every kind of
// input and for odd file names, to a list file and to standard output,
// read back and checked against its list; and the playlists reelcalc makes
// from it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/list_program.h"
#include "support/text_diff.h"
#include "text/song_list_reader.h"
#include "text/song_sources.h"

namespace {

using reelcalc_test::kAudio;
using reelcalc_test::run_list;
using reelcalc_test::run_shell;
using reelcalc_test::RunResult;
using reelcalc_test::same_text;
using reelcalc_test::ScratchDir;
using reelcalc_test::silent_wav;

const std::string kFromList =
    "Song sources written by reelcalc-list, with lengths and albums, paths from the list's folder:\n";
const std::string kFromWorkingFolder =
    "Song sources written by reelcalc-list, with lengths and albums, paths from the working folder:\n";

// A scratch folder with a copy of the audio fixtures as "audio", and files
// with odd names in "odd".
class SourcesRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run_shell(dir_.path(), "cp -R '" + kAudio + "' audio && mkdir odd sub").status, 0);
    for (const std::string& name : kOddNames) dir_.write("odd/" + name, silent_wav(8000, 8000));
  }

  // The block as written for a list in folder `from` ("" for the scratch
  // folder, "sub" below it, "/" for standard output, whose paths go from the
  // working folder, the scratch folder), from the lines of a list in the
  // scratch folder: each path goes from that folder instead.
  std::string block_from(const std::string& from, const std::vector<std::string>& lines) const {
    std::string block = from == "/" ? kFromWorkingFolder : kFromList;
    for (std::string line : lines) {
      std::size_t kind = line.find('\t') + 1;
      std::size_t path = line.find('\t', kind) + 1;
      if (line.compare(kind, 4, "url\t") != 0) {
        if (from == "sub") line.insert(path, "../");
      }
      block += line + "\n";
    }
    return block;
  }

  static const std::vector<std::string> kOddNames;
  ScratchDir dir_;
};

const std::vector<std::string> SourcesRun::kOddNames = {
    " .wav", "a b.wav", "tab\there.wav", "line\nfeed.wav", "100%.wav", "caf\xE9.wav", "*star.wav"};

TEST_F(SourcesRun, EveryKindOfInputEveryWay) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> lines;  // for a list in the scratch folder
  };
  const Case cases[] = {
      {"a file",
       {"audio/mix/01-open-road.flac"},
       {"1\tfile\taudio/mix/01-open-road.flac\t2000\tmix\tThe Wayfarers - Open Road"}},
      {"a folder",
       {"audio/mix/bonus"},
       {"1\tfile\taudio/mix/bonus/07-hidden.flac\t1200\tbonus\tHidden Track",
        "2\tfile\taudio/mix/bonus/08-untagged.wav\t1000\tbonus\t08-untagged"}},
      // Beside the playlist, a missing file its #EXTINF stands in for, and a stream.
      {"M3U entries",
       {"audio/playlist/mix.m3u8"},
       {"1\tfile\taudio/mix/01-open-road.flac\t2000\tmix\tThe Wayfarers - Open Road",
        "2\tfile\taudio/mix/gone.flac\t95000\tmix\tGhost Band - Far Away",
        "3\tfile\taudio/mix/bonus/08-untagged.wav\t1000\tbonus\tUntagged, named here",
        "4\tfile\taudio/mix/03-ashes.ogg\t1500\tmix\tMara Vell - Ashes in the Rain",
        "5\turl\thttp://radio.example/stream\t130200\t\tStream Radio"}},
      // The last track lasts to the end of its 5-second file.
      {"CUE tracks",
       {"audio/cue/side.cue"},
       {"1\ttrack\taudio/cue/side.flac\t00:00:00\t00:01:30\t1400\tcue\tMara Vell - Harbour Lights",
        "2\ttrack\taudio/cue/side.flac\t00:01:30\t00:03:00\t1600\tcue\tMara Vell & The Tide - Gulls",
        "3\ttrack\taudio/cue/side.flac\t00:03:00\t00:05:00\t2000\tcue\tMara Vell - Last Ferry"}},
      {"odd names",
       {"--require=star", "odd/ .wav", "odd/a b.wav", "odd/tab\there.wav", "odd/line\nfeed.wav",
        "odd/100%.wav", "odd/caf\xE9.wav", "odd/*star.wav"},
       {"1\tfile\todd/%20.wav\t1000\todd\tUntitled", "2\tfile\todd/a%20b.wav\t1000\todd\ta b",
        "3\tfile\todd/tab%09here.wav\t1000\todd\ttab here",
        "4\tfile\todd/line%0Afeed.wav\t1000\todd\tline feed", "5\tfile\todd/100%25.wav\t1000\todd\t100%",
        "6\tfile\todd/caf%E9.wav\t1000\todd\tcaf\xE9", "7\tfile\todd/*star.wav\t1000\todd\t* *star"}},
  };
  for (const Case& c : cases) {
    for (const std::string from : {"", "sub", "/"}) {
      SCOPED_TRACE(std::string(c.what) + ", the list in " + (from.empty() ? "." : from));
      std::vector<std::string> args = c.args;
      if (from == "sub") args.push_back("--sources");  // the default, still accepted
      if (from != "/") args.push_back("--output=" + (from.empty() ? "" : from + "/") + "list.txt");
      RunResult result = run_list(dir_.path(), args);
      const std::string list_path = dir_.path() + "/" + (from == "sub" ? "sub/" : "") + "list.txt";
      const std::string text =
          from == "/" ? result.out : dir_.read(list_path.substr(dir_.path().size() + 1));
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.status, 0);

      // The list as it always was, the empty line, then the block.
      const std::size_t end = text.find("\n\n");
      ASSERT_NE(end, std::string::npos) << text;
      std::vector<std::string> plain_args = c.args;
      plain_args.push_back("--no-sources");
      RunResult plain = run_list(dir_.path(), plain_args);
      EXPECT_EQ(text.substr(0, end + 1), plain.out);
      EXPECT_TRUE(same_text(block_from(from, c.lines), text.substr(end + 2)));

      // Read back as reelcalc reads it: every song named, every file found.
      std::istringstream in(text);
      reelcalc::SongList list;
      std::string rest, error;
      ASSERT_EQ(reelcalc::read_song_list(in, list, &rest), reelcalc::ReadStatus::kOk);
      std::vector<reelcalc::SongSource> sources;
      ASSERT_EQ(reelcalc::read_song_sources(rest, &sources, &error), reelcalc::SourcesStatus::kOk)
          << error;
      EXPECT_TRUE(reelcalc::sources_match_list(list, sources, &error)) << error;
      for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::string written = c.lines[i].substr(c.lines[i].find('\t', 2) + 1);
        if (sources[i].kind == reelcalc::SongSource::Kind::kUrl ||
            written.find("gone.flac") != std::string::npos) {
          continue;
        }
        const std::string& location = sources[i].location;
        const std::string named = location[0] == '/'
                                      ? location
                                      : list_path.substr(0, list_path.rfind('/') + 1) + location;
        std::string expected_path;
        ASSERT_TRUE(
            reelcalc::percent_decoded(written.substr(0, written.find('\t')), &expected_path));
        struct stat found, expected;
        ASSERT_EQ(::stat(named.c_str(), &found), 0) << named;
        ASSERT_EQ(::stat(dir_.file(expected_path).c_str(), &expected), 0) << expected_path;
        EXPECT_EQ(found.st_ino, expected.st_ino) << named;
      }

      // A list edited after it was made no longer matches its sources.
      if (list.number_of_songs >= 2) {
        std::swap(list.All_Songs[1].Title, list.All_Songs[2].Title);
        EXPECT_FALSE(reelcalc::sources_match_list(list, sources, &error));
      }
    }
  }
}

// From the music to the tape: a list with its sources, piped into reelcalc,
// gives the playlist of the best side.
TEST_F(SourcesRun, PlaylistsFromAPipe) {
  std::string bin = REELCALC_BINARY;
  bin.erase(bin.rfind('/'));
  RunResult result = run_shell(dir_.path(),
                               "reelcalc-list --sources --min=0:04 --max=0:05 audio/cue/side.cue "
                               "audio/mix/bonus | reelcalc - /s --best=1 --playlists=side",
                               bin);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("Song sequence: 3 4 5 "), std::string::npos) << result.out;
  EXPECT_TRUE(
      same_text("#EXTM3U\n"
                "# Combination 1: 3 songs, 0:05 of 0:05, 0:00 unused\n"
                "# starts at 0:00\n"
                "# plays its file from 0:03.000 to 0:05.000\n"
                "#EXTVLCOPT:start-time=3.000\n"
                "#EXTVLCOPT:stop-time=5.000\n"
                "#EXTINF:2,Mara Vell - Last Ferry\n"
                "audio/cue/side.flac\n"
                "# starts at 0:02\n"
                "#EXTINF:2,Hidden Track\n"
                "audio/mix/bonus/07-hidden.flac\n"
                "# starts at 0:03\n"
                "#EXTINF:1,08-untagged\n"
                "audio/mix/bonus/08-untagged.wav\n",
                dir_.read("side-1.m3u8")));
}

// Lists that reelcalc-list wrote, taken to reelcalc from other folders and
// by hand edits: each gives playlists whose entries name the right files, or
// a refusal that creates nothing.
TEST_F(SourcesRun, ListsAcrossFoldersAndEdits) {
  std::string bin = REELCALC_BINARY;
  bin.erase(bin.rfind('/'));
  struct Case {
    const char* what;
    const char* commands;  // run in the scratch folder; the playlist is sub/pl-1.m3u8
    int status;
    const char* err;  // a part of standard error ("" for none at all)
  };
  const Case cases[] = {
      {"piped from the working folder",
       "reelcalc-list --min=0:01 --max=0:05 audio/mix/bonus | "
       "(cd sub && reelcalc - --best=1 --playlists=pl >/dev/null)",
       1, "cannot read the audio file"},
      {"piped, read in the same folder",
       "reelcalc-list --min=0:01 --max=0:05 audio/mix/bonus | "
       "reelcalc - --best=1 --playlists=sub/pl >/dev/null",
       0, ""},
      {"a list file, read from another folder by its name",
       "reelcalc-list --min=0:01 --max=0:05 -o sub/list.txt audio/mix/bonus && "
       "reelcalc sub/list.txt --best=1 --playlists=sub/pl >/dev/null",
       0, ""},
      {"a list file on standard input",
       "reelcalc-list --min=0:01 --max=0:05 -o sub/list.txt audio/mix/bonus && "
       "reelcalc - --best=1 --playlists=sub/pl < sub/list.txt >/dev/null",
       1, "give the list's file name instead of -"},
      {"a time edited shorter than its audio",
       "reelcalc-list --min=0:01 --max=0:05 -o sub/list.txt audio/mix/bonus && "
       "sed -i 's/^0:02$/0:01/' sub/list.txt && "
       "reelcalc sub/list.txt --best=1 --playlists=sub/pl >/dev/null",
       1,
       "song 1 of the list (Hidden Track) is listed as 0:01, shorter than its audio, which "
       "plays 0:01.200"},
      {"a time edited longer, a margin of the user's",
       "reelcalc-list --min=0:01 --max=0:05 -o sub/list.txt audio/mix/bonus && "
       "sed -i 's/^0:01$/0:02/' sub/list.txt && "
       "reelcalc sub/list.txt --best=1 --playlists=sub/pl >/dev/null",
       0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(run_shell(dir_.path(), "rm -f sub/*").status, 0);
    RunResult result = run_shell(dir_.path(), c.commands, bin);
    EXPECT_EQ(result.status, c.status) << result.err;
    if (*c.err == 0) {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
    struct stat st;
    const bool written = ::stat(dir_.file("sub/pl-1.m3u8").c_str(), &st) == 0;
    EXPECT_EQ(written, c.status == 0);
    if (!written) continue;
    // Every entry names a file that is there, seen from the playlist's folder.
    std::istringstream lines(dir_.read("sub/pl-1.m3u8"));
    int entries = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line[0] == '#') continue;
      ++entries;
      EXPECT_EQ(::stat(dir_.file("sub/" + line).c_str(), &st), 0) << line;
    }
    EXPECT_GT(entries, 0);
  }
}

}  // namespace
