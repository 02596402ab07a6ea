// Whole runs with --playlists: the playlist files' exact bytes for one side
// and both, with pauses, CUE tracks and streams; the report left as it is;
// and every refusal, which creates nothing.
#include "text/playlists_option.h"

#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/text_diff.h"
#include "support/three_songs.h"

namespace {

using reelcalc_test::file_exists;
using reelcalc_test::run_program;
using reelcalc_test::RunOptions;
using reelcalc_test::RunResult;
using reelcalc_test::same_text;
using reelcalc_test::ScratchDir;

const std::string kSongs = "0\n6:00\n7:00\nMorning\n2:40\nNight Train\n3:15\n*Blue Moon\n3:30\n";
// Where the three songs came from: two files (one with a blank in its name)
// and a track of a ripped side, from 0:01.400 to 3:31.400 of its file.
const std::string kSources =
    "\nSong sources written by reelcalc-list:\n"
    "1\tfile\tmusic/morning.flac\tMorning\n"
    "2\tfile\tmusic/night%20train.flac\tNight Train\n"
    "3\ttrack\tmusic/side.flac\t00:01:30\t03:31:30\t*Blue Moon\n";

// A scratch folder with the songs' files and the list with its sources.
class PlaylistRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(dir_.file("music").c_str(), 0755), 0);
    for (const char* name : {"music/morning.flac", "music/night train.flac", "music/side.flac"}) {
      dir_.write(name, "audio");
    }
    dir_.write("songs.txt", kSongs + kSources);
  }

  RunResult run(const std::vector<std::string>& args, const RunOptions& options = {}) {
    return run_program(dir_.path(), args, options);
  }

  // Every file under the folder with its bytes, but the run's own streams.
  std::map<std::string, std::string> files() const {
    static std::map<std::string, std::string>* found;
    std::map<std::string, std::string> all;
    found = &all;
    ::nftw(
        dir_.path().c_str(),
        [](const char* path, const struct stat* st, int, struct FTW*) {
          if (S_ISREG(st->st_mode)) {
            (*found)[path] = reelcalc_test::read_file(path);
          } else {
            (*found)[path] = "<not a file: " + std::to_string(st->st_mode) + ">";
          }
          return 0;
        },
        16, FTW_PHYS);
    return all;
  }

  ScratchDir dir_;
};

const std::string kSideOne =
    "#EXTM3U\n"
    "# Combination 1: 2 songs, 6:45 of 7:00, 0:15 unused\n"
    "# starts at 0:00\n"
    "#EXTINF:195,Night Train\n"
    "music/night train.flac\n"
    "# starts at 3:15\n"
    "# plays its file from 0:01.400 to 3:31.400\n"
    "#EXTVLCOPT:start-time=1.400\n"
    "#EXTVLCOPT:stop-time=211.400\n"
    "#EXTINF:210,Blue Moon\n"
    "music/side.flac\n";

TEST_F(PlaylistRun, OneSideEachBlock) {
  RunResult plain = run({"songs.txt", "--best=3"});
  RunResult with = run({"songs.txt", "--best=3", "--playlists=side"});
  EXPECT_EQ(with.status, 0);
  EXPECT_EQ(with.err, "");
  EXPECT_TRUE(same_text(plain.out, with.out)) << "the report is unchanged";
  EXPECT_TRUE(same_text(kSideOne, dir_.read("side-1.m3u8")));
  EXPECT_TRUE(
      same_text("#EXTM3U\n"
                "# Combination 2: 2 songs, 6:10 of 7:00, 0:50 unused\n"
                "# starts at 0:00\n"
                "#EXTINF:160,Morning\n"
                "music/morning.flac\n"
                "# starts at 2:40\n"
                "# plays its file from 0:01.400 to 3:31.400\n"
                "#EXTVLCOPT:start-time=1.400\n"
                "#EXTVLCOPT:stop-time=211.400\n"
                "#EXTINF:210,Blue Moon\n"
                "music/side.flac\n",
                dir_.read("side-2.m3u8")));
  // Two combinations qualify: there is no third block, and no third playlist.
  EXPECT_FALSE(file_exists(dir_.file("side-3.m3u8")));
}

// Paths go from the playlist's own folder, and the pauses count along the side.
TEST_F(PlaylistRun, FromOtherFoldersWithAGap) {
  ASSERT_EQ(::mkdir(dir_.file("lists").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir_.file("out").c_str(), 0755), 0);
  std::string moved = kSources;
  for (std::string::size_type at; (at = moved.find("\tmusic/")) != std::string::npos;) {
    moved.replace(at, 7, "\t../music/");
  }
  dir_.write("lists/songs.txt", kSongs + moved);
  RunResult result = run({"lists/songs.txt", "/s", "--gap=4", "--best=1", "--playlists=out/tape"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("Total time of 6:49"), std::string::npos) << result.out;
  EXPECT_TRUE(
      same_text("#EXTM3U\n"
                "# Combination 1: 2 songs, 6:49 of 7:00, 0:11 unused\n"
                "# 0:04 between two songs\n"
                "# starts at 0:00\n"
                "#EXTINF:195,Night Train\n"
                "../music/night train.flac\n"
                "# starts at 3:19\n"
                "# plays its file from 0:01.400 to 3:31.400\n"
                "#EXTVLCOPT:start-time=1.400\n"
                "#EXTVLCOPT:stop-time=211.400\n"
                "#EXTINF:210,Blue Moon\n"
                "../music/side.flac\n",
                dir_.read("out/tape-1.m3u8")));
}

// A list on standard input names its files by absolute paths (as
// reelcalc-list writes them there); a stream stays a URL.
TEST_F(PlaylistRun, BothSidesFromStandardInput) {
  const std::string list =
      "0\n2:00\n3:00\nA\n1:00\nB\n2:00\nC\n1:30\n*D\n2:30\n\n"
      "Song sources written by reelcalc-list:\n"
      "1\tfile\t" +
      dir_.file("music/morning.flac") +
      "\tA\n"
      "2\turl\thttp://radio.example/stream\tB\n"
      "3\tfile\t" +
      dir_.file("music/night%20train.flac") +
      "\tC\n"
      "4\ttrack\t" +
      dir_.file("music/side.flac") + "\t00:00:00\t02:30:00\t*D\n";
  RunOptions options;
  options.stdin_bytes = list;
  RunResult result = run({"-", "--sides", "--best=1", "--playlists=ab"}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // D fills side A alone; A and the stream B fill side B.
  EXPECT_NE(result.out.find("Side A, total time of 2:30\tPermutation: 8\t  Combination: 1\n"
                            "Song (4) *D\n"
                            "Side B, total time of 3:00\tPermutation: 3\n"
                            "Song (1) A\nSong (2) B\n"),
            std::string::npos)
      << result.out;
  EXPECT_TRUE(
      same_text("#EXTM3U\n"
                "# Combination 1, side A: 1 song, 2:30 of 3:00, 0:30 unused\n"
                "# starts at 0:00\n"
                "# plays its file from 0:00.000 to 2:30.000\n"
                "#EXTVLCOPT:start-time=0.000\n"
                "#EXTVLCOPT:stop-time=150.000\n"
                "#EXTINF:150,D\n"
                "music/side.flac\n",
                dir_.read("ab-1-A.m3u8")));
  EXPECT_TRUE(
      same_text("#EXTM3U\n"
                "# Combination 1, side B: 2 songs, 3:00 of 3:00, 0:00 unused\n"
                "# starts at 0:00\n"
                "#EXTINF:60,A\n"
                "music/morning.flac\n"
                "# starts at 1:00\n"
                "#EXTINF:120,B\n"
                "http://radio.example/stream\n",
                dir_.read("ab-1-B.m3u8")));
}

// Each refusal comes before any file is created: the folder is as it was.
TEST_F(PlaylistRun, RefusalsCreateNothing) {
  const std::string needs_best = "--playlists=PREFIX needs --best=N with N from 1 to 99";
  struct Case {
    const char* what;
    std::string list;  // songs.txt
    std::vector<std::string> args;
    std::string message;  // after "reelcalc: "
  };
  const Case cases[] = {
      {"a list by hand",
       kSongs,
       {"songs.txt", "--best=1", "--playlists=side"},
       "the song list names no audio files; make it with reelcalc-list"},
      {"notes after the list",
       kSongs + "\nrecorded in May\n",
       {"songs.txt", "--best=1", "--playlists=side"},
       "the song list names no audio files; make it with reelcalc-list"},
      {"a broken block",
       kSongs + kSources + "4\tfile\tx%zz\tX\n",
       {"songs.txt", "--best=1", "--playlists=side"},
       "cannot read the song sources after the list: line 5: the path has a '%' without two hex "
       "digits after it"},
      {"a title edited in the list",
       "0\n6:00\n7:00\nMorning\n2:40\nNight Bus\n3:15\n*Blue Moon\n3:30\n" + kSources,
       {"songs.txt", "--best=1", "--playlists=side"},
       "song 2 of the list (Night Bus) does not match the song sources, which name Night Train"},
      {"a song added to the list",
       kSongs + "Kingfisher\n4:18\n" + kSources,
       {"songs.txt", "--best=1", "--playlists=side"},
       "song 4 of the list (Kingfisher) is not in the song sources"},
      {"no --best", kSongs + kSources, {"songs.txt", "--playlists=side"}, needs_best},
      {"--count instead",
       kSongs + kSources,
       {"songs.txt", "--count", "--playlists=side"},
       needs_best},
      {"too many blocks",
       kSongs + kSources,
       {"songs.txt", "--best=100", "--playlists=side"},
       needs_best},
      {"no name",
       kSongs + kSources,
       {"songs.txt", "--best=1", "--playlists="},
       "bad option --playlists=: --playlists=PREFIX needs the name PREFIX of the playlists"},
      {"a folder that is not there",
       kSongs + kSources,
       {"songs.txt", "--best=1", "--playlists=none/side"},
       "cannot create the playlist none/side-1.m3u8: No such file or directory"},
      {"a file where the folder would be",
       kSongs + kSources,
       {"songs.txt", "--best=1", "--sides", "--playlists=songs.txt/side"},
       "cannot create the playlist songs.txt/side-1-A.m3u8: Not a directory"},
      {"a folder for a name",
       kSongs + kSources,
       {"songs.txt", "--best=1", "--playlists=music/"},
       "bad option --playlists=music/: --playlists=PREFIX needs a file name after the folder, as "
       "in --playlists=music/tape"},
      {"the report file, not there yet",
       kSongs + kSources,
       {"songs.txt", "--best=2", "/o=./side-2.m3u8", "--playlists=side"},
       "refusing to write the playlist side-2.m3u8 over the report file ./side-2.m3u8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.write("songs.txt", c.list);
    const auto before = files();
    RunResult result = run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "reelcalc: " + c.message + "\n");
    EXPECT_EQ(files(), before);
  }
}

// Files that are there already: a playlist is never written over the list,
// the report, the console's file or a song's own file, nor into a folder or
// a named pipe.
TEST_F(PlaylistRun, NeverOverwritesWhatTheRunNeeds) {
  ASSERT_EQ(::symlink("songs.txt", dir_.file("list-1.m3u8").c_str()), 0);
  dir_.write("report-1.m3u8", "an old report");
  ASSERT_EQ(::symlink("music/morning.flac", dir_.file("song-1.m3u8").c_str()), 0);
  ASSERT_EQ(::mkdir(dir_.file("folder-1.m3u8").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir_.file("second-2.m3u8").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir_.file("pipe-1.m3u8").c_str(), 0644), 0);
  dir_.write("console-1.m3u8", "");
  const std::string morning = dir_.file("music/morning.flac");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"songs.txt", "--best=1", "--playlists=list"},
       "refusing to write the playlist list-1.m3u8 over the song list"},
      {{"songs.txt", "--best=1", "/o=report-1.m3u8", "--playlists=report"},
       "refusing to write the playlist report-1.m3u8 over the report file report-1.m3u8"},
      {{"songs.txt", "--best=1", "--playlists=song"},
       "refusing to write the playlist song-1.m3u8 over the audio file " + morning},
      {{"songs.txt", "--best=1", "--playlists=folder"},
       "cannot create the playlist folder-1.m3u8: Is a directory"},
      {{"songs.txt", "--best=1", "--playlists=pipe"},
       "cannot create the playlist pipe-1.m3u8: not a regular file"},
      // The report may write a second block, and its playlist is checked too.
      {{"songs.txt", "--best=2", "--playlists=second"},
       "cannot create the playlist second-2.m3u8: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const auto before = files();
    RunResult result = run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "reelcalc: " + c.message + "\n");
    EXPECT_EQ(files(), before);
  }
  RunOptions to_console_file;
  to_console_file.stdout_path = dir_.file("console-1.m3u8");
  RunResult result = run({"songs.txt", "--best=1", "--playlists=console"}, to_console_file);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "reelcalc: refusing to write the playlist console-1.m3u8 over the file of standard "
            "output\n");
  EXPECT_EQ(dir_.read("console-1.m3u8"), "");
  EXPECT_EQ(dir_.read("songs.txt"), kSongs + kSources);
  EXPECT_EQ(dir_.read("report-1.m3u8"), "an old report");
}

// Only the blocks the report can write are checked: a stop count of 1 leaves
// no second block, whatever --best asks.
TEST_F(PlaylistRun, TheStopCountLimitsTheBlocks) {
  ASSERT_EQ(::mkdir(dir_.file("side-2.m3u8").c_str(), 0755), 0);
  dir_.write("songs.txt", "1" + (kSongs + kSources).substr(1));
  RunResult result = run({"songs.txt", "--best=5", "--playlists=side"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(same_text(kSideOne, dir_.read("side-1.m3u8")));
}

// A name from the song sources or the command line goes into a message with
// its control characters escaped, so that it cannot command the terminal.
TEST_F(PlaylistRun, MessagesShowNamesEscaped) {
  dir_.write("music/\x1b[2J\x1b]0;owned\x07-1.m3u8", "audio");
  dir_.write("songs.txt", kSongs +
                              "\nSong sources written by reelcalc-list:\n"
                              "1\tfile\tmusic/%1B%5B2J%1B%5D0;owned%07-1.m3u8\tMorning\n"
                              "2\tfile\tmusic/night%20train.flac\tNight Train\n"
                              "3\tfile\tmusic/side.flac\t*Blue Moon\n");
  RunResult result = run({"songs.txt", "--best=1", "--playlists=music/\x1b[2J\x1b]0;owned\x07"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "reelcalc: refusing to write the playlist music/\\033[2J\\033]0;owned\\007-1.m3u8 "
            "over the audio file " +
                dir_.path() + "/music/\\033[2J\\033]0;owned\\007-1.m3u8\n");
  result = run({"songs.txt", "--best=1", "--playlists=none/\xff\x9b"});
  EXPECT_EQ(result.err,
            "reelcalc: cannot create the playlist none/\\xff\\x9b-1.m3u8: No such file or "
            "directory\n");
  result = run({"songs.txt", "--bset=\x1b[31m"});
  EXPECT_EQ(result.err, "reelcalc: ignoring the unknown option --bset=\\033[31m\n");
  result = run({"\x1b[31mmissing.txt"});
  EXPECT_EQ(result.out, "Could not find the input file: \\033[31mmissing.txt\n");
}

// Nothing is written through a symbolic link, wherever it points or
// whether its target is there; the file outside the folder stays as it was.
TEST_F(PlaylistRun, NeverWritesThroughALink) {
  ScratchDir outside;
  outside.write("keep.txt", "precious\n");
  ASSERT_EQ(::symlink(outside.file("keep.txt").c_str(), dir_.file("kept-1.m3u8").c_str()), 0);
  ASSERT_EQ(::symlink(outside.file("made.txt").c_str(), dir_.file("dangling-1.m3u8").c_str()), 0);
  ASSERT_EQ(::symlink("rep.txt", dir_.file("rep-1.m3u8").c_str()), 0);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"songs.txt", "--best=1", "--playlists=kept"},
       "refusing to write the playlist kept-1.m3u8 through a symbolic link"},
      {{"songs.txt", "--best=1", "--playlists=dangling"},
       "refusing to write the playlist dangling-1.m3u8 through a symbolic link"},
      // The report is not there yet: the link would lead onto it.
      {{"songs.txt", "--best=1", "--playlists=rep", "/o=rep.txt"},
       "refusing to write the playlist rep-1.m3u8 through a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[2]);
    const auto before = files();
    RunResult result = run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "reelcalc: " + c.message + "\n");
    EXPECT_EQ(files(), before);
  }
  EXPECT_EQ(outside.read("keep.txt"), "precious\n");
  EXPECT_FALSE(file_exists(outside.file("made.txt")));
}

// Where a playlist lands is compared with where the report lands through
// its real folder, even before either exists.
TEST_F(PlaylistRun, AReportThroughALinkedFolderIsFoundBeforeItExists) {
  ASSERT_EQ(::mkdir(dir_.file("out").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("out", dir_.file("also").c_str()), 0);
  const auto before = files();
  RunResult result = run({"songs.txt", "--best=1", "/o=also/pl-1.m3u8", "--playlists=out/pl"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "reelcalc: refusing to write the playlist out/pl-1.m3u8 over the report file "
            "also/pl-1.m3u8\n");
  EXPECT_EQ(files(), before);
}

// A playlist never names audio that is not there: the planned songs' files
// are checked before the report or any playlist is created.
TEST_F(PlaylistRun, RefusesAudioThatIsNotThere) {
  ASSERT_EQ(::unlink(dir_.file("music/side.flac").c_str()), 0);
  const auto before = files();
  RunResult result = run({"songs.txt", "--best=1", "/o=report.txt", "--playlists=side"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "reelcalc: cannot read the audio file " + dir_.path() +
                            "/music/side.flac of song 3 (Blue Moon): No such file or directory\n");
  EXPECT_EQ(files(), before);
  // A song that no plan takes may miss its file: Morning is not in the best one.
  ASSERT_EQ(::rename(dir_.file("music/morning.flac").c_str(), dir_.file("music/side.flac").c_str()),
            0);
  result = run({"songs.txt", "--best=1", "--playlists=side"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(same_text(kSideOne, dir_.read("side-1.m3u8")));
  // A folder where the file should be is no audio either.
  ASSERT_EQ(::unlink(dir_.file("music/side.flac").c_str()), 0);
  ASSERT_EQ(::mkdir(dir_.file("music/side.flac").c_str(), 0755), 0);
  result = run({"songs.txt", "--best=1", "--playlists=other"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "reelcalc: cannot read the audio file " + dir_.path() +
                            "/music/side.flac of song 3 (Blue Moon): Is a directory\n");
  EXPECT_FALSE(file_exists(dir_.file("other-1.m3u8")));
}

// A list on standard input tells no folder: paths from the list's own
// folder are refused rather than written broken; the list's name places them.
TEST_F(PlaylistRun, StandardInputCannotPlaceTheListsFolder) {
  ASSERT_EQ(::mkdir(dir_.file("lists").c_str(), 0755), 0);
  std::string moved = kSources;
  for (std::string::size_type at; (at = moved.find("\tmusic/")) != std::string::npos;) {
    moved.replace(at, 7, "\t../music/");
  }
  dir_.write("lists/songs.txt", kSongs + moved);
  RunOptions options;
  options.stdin_bytes = kSongs + moved;
  const auto before = files();
  RunResult result = run({"-", "--best=1", "--playlists=side"}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "reelcalc: the song sources name their files from the list's folder, which standard "
            "input does not tell; give the list's file name instead of -\n");
  EXPECT_EQ(files(), before);
  result = run({"lists/songs.txt", "--best=1", "--playlists=side"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(same_text(kSideOne, dir_.read("side-1.m3u8")));
}

// With no plan that fits, the report says so and standard error says that
// no playlist was written.
TEST_F(PlaylistRun, SaysWhenNoPlaylistWasWritten) {
  dir_.write("songs.txt",
             "0\n10:00\n10:30\n" + kSongs.substr(std::string("0\n6:00\n7:00\n").size()) + kSources);
  RunResult result = run({"songs.txt", "--best=1", "--playlists=side"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "reelcalc: no combination qualifies, so no playlist was written\n");
  EXPECT_FALSE(file_exists(dir_.file("side-1.m3u8")));
}

// A playlist written again replaces the plain file of the run before.
TEST_F(PlaylistRun, ReplacesItsOwnPlaylist) {
  dir_.write("side-1.m3u8", "an old playlist that is longer than the new one\n" + kSideOne);
  RunResult result = run({"songs.txt", "--best=1", "--playlists=side"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(same_text(kSideOne, dir_.read("side-1.m3u8")));
}

// The summary shows the list's and the report's names with what a terminal
// takes for commands escaped, where standard output is one; redirected,
// they stay as they are.
TEST_F(PlaylistRun, TheSummaryEscapesNamesOnATerminal) {
  const std::string name = "l\x1b[2Jx.txt";
  dir_.write(name, kSongs);
  const std::string seen = reelcalc_test::terminal_output(dir_.path(), [&] {
    reelcalc_test::exec_program({name, "/o=r\x1b[5m.txt", "--best=1"});
  });
  EXPECT_EQ(seen.find("L\x1b[2JX"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("R\x1b[5M"), std::string::npos) << seen;
  EXPECT_NE(seen.find("L\\033[2JX.TXT"), std::string::npos) << seen;
  EXPECT_NE(seen.find("R\\033[5M.TXT"), std::string::npos) << seen;
  // The report file keeps the name as it is.
  EXPECT_NE(dir_.read("r\x1b[5m.txt").find("L\x1b[2JX.TXT"), std::string::npos);
  RunResult redirected = run({name, "--best=1"});
  EXPECT_NE(redirected.out.find("L\x1b[2JX.TXT"), std::string::npos) << redirected.out;
}

// Runs reelcalc as run_program does with its files limited to most_bytes
// (the limit of ulimit -f), ended by a watchdog should it hang.
RunResult run_size_limited(const std::string& dir, const std::vector<std::string>& args,
                           rlim_t most_bytes, const RunOptions& options = {}) {
  return reelcalc_test::run_child(dir, options, [&] {
    ::alarm(20);
    struct rlimit limit = {most_bytes, most_bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    reelcalc_test::exec_program(args);
  });
}

// Past the file size limit a playlist is a failed write like any other:
// status 1 and a message, not the end of the program by SIGXFSZ; every
// old playlist stays as it was and no new one or temporary file is left.
TEST_F(PlaylistRun, PastTheFileSizeLimitNoPlaylistChanges) {
  dir_.write("side-2.m3u8", "the old second playlist\n");
  const auto before = files();
  RunOptions quiet;
  quiet.stdout_path = "/dev/null";
  RunResult result =
      run_size_limited(dir_.path(), {"songs.txt", "--best=2", "--playlists=side"}, 150, quiet);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.find("reelcalc: cannot write the playlist side-"), 0u) << result.err;
  EXPECT_NE(result.err.find(": File too large\n"), std::string::npos) << result.err;
  auto after = files();
  after.erase(dir_.file(".stdin"));
  after.erase(dir_.file(".stderr"));
  EXPECT_EQ(after, before);

  // The report file past the limit: said, status 1.
  RunResult report = run_size_limited(dir_.path(), {"songs.txt", "/o=report.txt"}, 100, quiet);
  EXPECT_EQ(report.status, 1);
  EXPECT_EQ(report.err, "reelcalc: cannot write the report file report.txt: File too large\n");
}

// Titles reach a terminal without their control characters, C1 ones too,
// as reelcalc-list writes them; a report file keeps their bytes.
TEST_F(PlaylistRun, TitlesOnATerminalWithoutControls) {
  dir_.write("c.txt",
             "0\n1:00\n5:00\nA\x1b]0;x\x07"
             "b\n2:00\nC\xc2\x9b"
             "2JD\n2:00\n");
  const std::string seen =
      reelcalc_test::terminal_output(dir_.path(), [&] { reelcalc_test::exec_program({"c.txt"}); });
  EXPECT_NE(seen.find("Song (1) A ]0;x b\r\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Song (2) C 2JD\r\n"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("\xc2\x9b"), std::string::npos);
  RunResult redirected = run({"c.txt"});
  EXPECT_NE(redirected.out.find("Song (2) C\xc2\x9b"
                                "2JD\n"),
            std::string::npos);
}

// On the disk: a path from a folder reached through a link names the file.
TEST(SystemFolderView, APathFromALinkedFolderNamesTheFile) {
  ScratchDir dir;
  ASSERT_EQ(::mkdir(dir.file("real").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.file("real/lists").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.file("music").c_str(), 0755), 0);
  dir.write("music/a.flac", "x");
  ASSERT_EQ(::symlink("real/lists", dir.file("lists").c_str()), 0);
  const reelcalc::FolderView view = reelcalc::system_folder_view();
  const std::string relative =
      reelcalc::path_from_folder(dir.file("lists"), dir.file("music/a.flac"), view);
  EXPECT_EQ(relative, "../../music/a.flac");
  struct stat named, real;
  ASSERT_EQ(::stat((dir.file("lists") + "/" + relative).c_str(), &named), 0) << relative;
  ASSERT_EQ(::stat(dir.file("music/a.flac").c_str(), &real), 0);
  EXPECT_EQ(named.st_ino, real.st_ino);
}

}  // namespace
