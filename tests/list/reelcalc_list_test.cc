// Whole runs of the built reelcalc-list: what it writes to standard output,
// standard error and its list file, and its exit status, byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "port/posix_env.h"
#include "support/list_program.h"
#include "text/audio_reasons.h"
#include "text/song_sources.h"

namespace {

using reelcalc_test::exec_list;
using reelcalc_test::kAudio;
using reelcalc_test::read_file;
using reelcalc_test::run_list;
using reelcalc_test::run_shell;
using reelcalc_test::RunOptions;
using reelcalc_test::RunResult;
using reelcalc_test::ScratchDir;
using reelcalc_test::silent_wav;

const std::string kC90 = "0\n44:00\n45:00 side of a C90\n";
const std::string kUsage =
    "Usage: reelcalc-list [OPTION]... INPUT...\nTry 'reelcalc-list --help' for more.\n";

// The list of audio/mix, the folder of one of each format.
const std::string kMixSongs =
    "The Wayfarers - Open Road\n0:02\n"
    "Low Tide - Kingfisher\n0:03\n"
    "Mara Vell - Ashes in the Rain\n0:02\n"
    "The Wayfarers - Night Train\n0:03\n"
    "Low Tide - Blue Moon\n0:02\n"
    "Mara Vell - Morning\n0:03\n"
    "Hidden Track\n0:02\n"
    "08-untagged\n0:01\n";

// The song sources after a list on standard output: an empty line, then
// the block, its paths from the working folder, one line for each song.
std::string sources(const std::vector<std::string>& lines) {
  std::string block =
      "\nSong sources written by reelcalc-list, with lengths and albums, paths from the working folder:\n";
  for (const std::string& line : lines) block += line + "\n";
  return block;
}

const std::string kMixSources =
    sources({"1\tfile\taudio/mix/01-open-road.flac\t2000\tmix\tThe Wayfarers - Open Road",
             "2\tfile\taudio/mix/02-kingfisher.mp3\t2664\tmix\tLow Tide - Kingfisher",
             "3\tfile\taudio/mix/03-ashes.ogg\t1500\tmix\tMara Vell - Ashes in the Rain",
             "4\tfile\taudio/mix/04-night-train.opus\t2500\tmix\tThe Wayfarers - Night Train",
             "5\tfile\taudio/mix/05-blue-moon.m4a\t1628\tmix\tLow Tide - Blue Moon",
             "6\tfile\taudio/mix/06-morning.wav\t3000\tmix\tMara Vell - Morning",
             "7\tfile\taudio/mix/bonus/07-hidden.flac\t1200\tbonus\tHidden Track",
             "8\tfile\taudio/mix/bonus/08-untagged.wav\t1000\tbonus\t08-untagged"});
const std::string kSideLines[] = {
    "1\ttrack\taudio/cue/side.flac\t00:00:00\t00:01:30\t1400\tcue\tMara Vell - Harbour Lights",
    "2\ttrack\taudio/cue/side.flac\t00:01:30\t00:03:00\t1600\tcue\tMara Vell & The Tide - Gulls",
    "3\ttrack\taudio/cue/side.flac\t00:03:00\t00:05:00\t2000\tcue\tMara Vell - Last Ferry"};
const std::string kSideSources = sources({kSideLines[0], kSideLines[1], kSideLines[2]});
const std::string kStarLine = "1\tfile\taudio/odd/star.flac\t1000\todd\t *Starlight";
const std::string kHiddenLine = "2\tfile\taudio/mix/bonus/07-hidden.flac\t1200\tbonus\tHidden Track";

// A scratch folder in which "audio" is the fixture folder, so that paths in
// messages are short and the same on every machine.
class ListRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::symlink(kAudio.c_str(), dir_.file("audio").c_str()), 0); }
  RunResult run(const std::vector<std::string>& args, const RunOptions& options = {}) {
    return run_list(dir_.path(), args, options);
  }
  ScratchDir dir_;
};

TEST_F(ListRun, FolderOfEveryFormat) {
  for (const char* folder : {"audio/mix", "audio/mix/", "./audio//mix"}) {
    RunResult result = run({folder});
    EXPECT_EQ(result.status, 0) << folder;
    EXPECT_EQ(result.err, "") << folder;
    EXPECT_EQ(result.out, kC90 + kMixSongs + kMixSources) << folder;
  }
  // Without its sources, the list alone.
  RunResult plain = run({"--no-sources", "audio/mix"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, kC90 + kMixSongs);
  EXPECT_EQ(run({"audio/mix", "--no-sources", "--sources"}).out, kC90 + kMixSongs + kMixSources);
}

// A song needs all of its tape: a millisecond past a whole second is one
// more second. The WAV files have exact lengths, as the test writes them.
TEST_F(ListRun, TimesRoundUp) {
  struct Case {
    std::uint32_t samples;
    const char* time;
    const char* ms;  // in the song sources, rounded up too
  };
  const Case cases[] = {
      {16000, "0:02", "2000"},    // 2.000 s at 8 kHz
      {16008, "0:03", "2001"},    // 2.001 s
      {16001, "0:03", "2001"},    // 2.000125 s, which is 2000 ms to the millisecond
      {20000, "0:03", "2500"},    // 2.5 s
      {480000, "1:00", "60000"},  // 60 s
      {480008, "1:01", "60001"},
  };
  for (const Case& c : cases) {
    dir_.write("exact.wav", silent_wav(8000, c.samples));
    RunResult result = run({"exact.wav"});
    EXPECT_EQ(result.status, 0) << c.samples;
    EXPECT_EQ(result.out, kC90 + "exact\n" + c.time + "\n" +
                              sources({"1\tfile\texact.wav\t" + std::string(c.ms) + "\t\texact"}))
        << c.samples << " samples";
  }
}

TEST_F(ListRun, FolderOrderFilesThenSubfoldersByName) {
  const std::string wav = silent_wav(8000, 800);
  ASSERT_EQ(::mkdir(dir_.file("f").c_str(), 0755), 0);
  for (const char* sub : {"f/sub2", "f/sub1", "f/sub1/z", "f/empty"})
    ASSERT_EQ(::mkdir(dir_.file(sub).c_str(), 0755), 0);
  for (const char* name : {"f/b.wav", "f/a.WAV", "f/Z.wav", "f/.hidden.wav", "f/sub2/x.wav",
                           "f/sub1/y.wav", "f/sub1/z/w.wav"})
    dir_.write(name, wav);
  dir_.write("f/c.txt", "a note\n");
  // A link back up the tree is followed no further than the folder it names.
  ASSERT_EQ(::symlink("..", dir_.file("f/sub1/z/up").c_str()), 0);
  ASSERT_EQ(::symlink("../sub2", dir_.file("f/sub1/side").c_str()), 0);
  dir_.write("f/sub1/cover.jpg", "not audio");
  RunResult result = run({"f"});
  EXPECT_EQ(result.status, 0);
  // Z among the small letters, as a file manager shows it; sub1/side is
  // sub2 by another name, so x is listed once, where the walk first meets it.
  EXPECT_EQ(result.err,
            "reelcalc-list: f/sub2/x.wav: the same file as f/sub1/side/x.wav, listed once\n");
  EXPECT_EQ(result.out,
            kC90 + "a\n0:01\nb\n0:01\nZ\n0:01\ny\n0:01\nx\n0:01\nw\n0:01\n" +
                sources({"1\tfile\tf/a.WAV\t100\tf\ta", "2\tfile\tf/b.wav\t100\tf\tb",
                         "3\tfile\tf/Z.wav\t100\tf\tZ", "4\tfile\tf/sub1/y.wav\t100\tsub1\ty",
                         "5\tfile\tf/sub1/side/x.wav\t100\tside\tx", "6\tfile\tf/sub1/z/w.wav\t100\tz\tw"}));
}

// Accented Latin letters sort with their base letters, as a file manager
// shows them: not after z.
TEST_F(ListRun, AccentedNamesWithTheirBaseLetters) {
  ASSERT_EQ(::mkdir(dir_.file("acc").c_str(), 0755), 0);
  for (const char* name :
       {"acc/zz.wav", "acc/\xC3\x84pfel.wav", "acc/apple.wav", "acc/\xC3\xA9t\xC3\xA9.wav"})
    dir_.write(name, silent_wav(8000, 800));
  RunResult result = run({"--no-sources", "acc"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            kC90 + "\xC3\x84pfel\n0:01\napple\n0:01\n\xC3\xA9t\xC3\xA9\n0:01\nzz\n0:01\n");
}

// A file named twice on purpose is listed twice: on the command line, in a
// playlist, or a folder given twice.
TEST_F(ListRun, AFileNamedTwiceStaysTwice) {
  ASSERT_EQ(::mkdir(dir_.file("two").c_str(), 0755), 0);
  dir_.write("two/a.wav", silent_wav(8000, 800));
  dir_.write("twice.m3u", "two/a.wav\ntwo/a.wav\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"two/a.wav", "two/a.wav"}, std::vector<std::string>{"twice.m3u"},
        std::vector<std::string>{"two", "two"}}) {
    RunResult result = run(args);
    std::string shown = ::testing::PrintToString(args);
    EXPECT_EQ(result.status, 0) << shown;
    EXPECT_EQ(result.err, "") << shown;
    EXPECT_EQ(result.out.substr(0, result.out.find("\n\n") + 1), kC90 + "a\n0:01\na\n0:01\n")
        << shown;
  }
}

TEST_F(ListRun, Options) {
  struct Case {
    std::vector<std::string> options;
    std::string head;  // the first three lines
  };
  const Case cases[] = {
      {{}, kC90},
      {{"--tape=C60"}, "0\n29:00\n30:00 side of a C60\n"},
      {{"--tape=c120"}, "0\n59:00\n60:00 side of a C120\n"},
      {{"--tape=C74"}, "0\n36:00\n37:00 side of a C74\n"},
      {{"--stop=12"}, "12\n44:00\n45:00 side of a C90\n"},
      {{"--min=40:00"}, "0\n40:00\n45:00 side of a C90\n"},
      {{"--max=46:00"}, "0\n44:00\n46:00\n"},  // no longer a C90's window
      {{"--min=1.00", "--max=2:30"}, "0\n1:00\n2:30\n"},
      {{"--tape=C60", "--max=31:00"}, "0\n29:00\n31:00 side of a C60\n"},
      {{"--max=31:00", "--tape=C60", "--min=29:59"}, "0\n29:59\n31:00 side of a C60\n"},
      {{"--tape=C46", "--tape=C60"}, "0\n29:00\n30:00 side of a C60\n"},  // the last one counts
      {{"--stop=3", "--stop=0"}, kC90},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back("audio/odd/star.flac");
    RunResult result = run(args);
    std::string shown = ::testing::PrintToString(c.options);
    EXPECT_EQ(result.status, 0) << shown;
    EXPECT_EQ(result.err, "") << shown;
    EXPECT_EQ(result.out, c.head + " *Starlight\n0:01\n" + sources({kStarLine})) << shown;
  }
  // Options may follow the inputs, and "--" ends them.
  RunResult result = run({"audio/odd/star.flac", "--tape=C60", "--", "audio/mix/bonus"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "0\n29:00\n30:00 side of a C60\n *Starlight\n0:01\nHidden Track\n0:02\n"
            "08-untagged\n0:01\n" +
                sources({kStarLine, kHiddenLine,
                         "3\tfile\taudio/mix/bonus/08-untagged.wav\t1000\tbonus\t08-untagged"}));
}

TEST_F(ListRun, UsageErrorsWriteNothing) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "no input given"},
      {{"--tape=C60"}, "no input given"},
      {{"--frobnicate", "audio/mix"}, "unknown option: --frobnicate"},
      {{"-x", "audio/mix"}, "unknown option: -x"},
      {{"-", "audio/mix"}, "unknown option: -"},
      {{"--stop", "audio/mix"}, "unknown option: --stop"},
      {{"--stop=x", "audio/mix"}, "the stop count must be a whole number: --stop=x"},
      {{"--stop=-1", "audio/mix"}, "the stop count must be a whole number: --stop=-1"},
      {{"--stop=", "audio/mix"}, "the stop count must be a whole number: --stop="},
      {{"--tape=D90", "audio/mix"},
       "not a tape: --tape=D90 (C46, C60, C90, C100, C110, C120, or C and its minutes)"},
      {{"--tape=C1", "audio/mix"},
       "not a tape: --tape=C1 (C46, C60, C90, C100, C110, C120, or C and its minutes)"},
      {{"--min=4:5", "audio/mix"}, "not a time of minutes and seconds: --min=4:5 (such as 45:30)"},
      {{"--max=45", "audio/mix"},
       "not a time of minutes and seconds: --max=45 (45 minutes is 45:00, 45 seconds 0:45)"},
      {{"--min=0", "audio/mix"}, "not a time of minutes and seconds: --min=0 (none is 0:00)"},
      {{"--min=90", "audio/mix"},
       "not a time of minutes and seconds: --min=90 (90 minutes is 90:00, 90 seconds 1:30)"},
      {{"--max=1:60", "audio/mix"},
       "not a time of minutes and seconds: --max=1:60 (such as 45:30)"},
      {{"--min=46:00", "audio/mix"}, "the shortest total 46:00 is longer than the longest 45:00"},
      {{"--require=", "audio/mix"}, "--require needs a text to look for"},
      {{"audio/mix", "-o"}, "-o needs a file name"},
      {{"--output=", "audio/mix"}, "the output file needs a name: --output="},
  };
  for (const auto& [args, reason] : cases) {
    RunResult result = run(args);
    std::string shown = ::testing::PrintToString(args);
    EXPECT_EQ(result.status, 1) << shown;
    EXPECT_EQ(result.out, "") << shown;
    EXPECT_EQ(result.err, "reelcalc-list: " + reason + "\n" + kUsage) << shown;
  }
}

TEST_F(ListRun, HelpAndVersion) {
  RunResult help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: reelcalc-list [OPTION]... INPUT...\n", 0), 0u) << help.out;
  for (const char* option :
       {"--stop=N", "--tape=NAME", "--min=TIME", "--max=TIME", "--require=TEXT",
        "-o FILE, --output=FILE", "--version", "--sources", "--no-sources"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  RunResult version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "reelcalc-list " REELCALC_VERSION "\n");
}

// A song that cannot be read is left out with a message; the rest is written.
TEST_F(ListRun, UnreadableSongsAreSkipped) {
  ASSERT_EQ(::mkdir(dir_.file("empty").c_str(), 0755), 0);
  dir_.write("empty/notes.txt", "no songs here\n");
  const std::pair<std::string, std::string> cases[] = {
      {"audio/mix/gone.flac", "audio/mix/gone.flac: No such file or directory"},
      {"audio/odd/broken.mp3", "audio/odd/broken.mp3: the file gives no playing time"},
      {"audio/odd/empty.wav", "audio/odd/empty.wav: the file gives no playing time"},
      {"audio/mix/notes.txt", "audio/mix/notes.txt: not a kind of audio file this program reads"},
      {"empty", "empty: the folder holds no audio files"},
      {"audio/playlist/gone.m3u", "audio/playlist/gone.m3u: No such file or directory"},
      {"audio/cue/gone.CUE", "audio/cue/gone.CUE: No such file or directory"},
  };
  for (const auto& [input, message] : cases) {
    RunResult result = run({"audio/odd/star.flac", input, "audio/mix/bonus/07-hidden.flac"});
    EXPECT_EQ(result.status, 1) << input;
    EXPECT_EQ(result.err, "reelcalc-list: " + message + "\n") << input;
    EXPECT_EQ(result.out,
              kC90 + " *Starlight\n0:01\nHidden Track\n0:02\n" + sources({kStarLine, kHiddenLine}))
        << input;
  }
  // Inside a folder, the same file is named by its path there.
  RunResult result = run({"audio/odd"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "reelcalc-list: audio/odd/broken.mp3: the file gives no playing time\n"
            "reelcalc-list: audio/odd/empty.wav: the file gives no playing time\n");
  EXPECT_EQ(result.out, kC90 + " *Starlight\n0:01\n" + sources({kStarLine}));
}

TEST_F(ListRun, M3uPlaylist) {
  // A byte-order mark, CR LF, #EXTINF for a missing file and a URL, and for
  // an untagged file whose title it gives; the tags of a file win.
  RunResult result = run({"audio/playlist/mix.m3u8"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            kC90 +
                "The Wayfarers - Open Road\n0:02\n"
                "Ghost Band - Far Away\n1:35\n"
                "Untagged, named here\n0:01\n"
                "Mara Vell - Ashes in the Rain\n0:02\n"
                "Stream Radio\n2:11\n" +
                sources({"1\tfile\taudio/mix/01-open-road.flac\t2000\tmix\tThe Wayfarers - Open Road",
                         "2\tfile\taudio/mix/gone.flac\t95000\tmix\tGhost Band - Far Away",
                         "3\tfile\taudio/mix/bonus/08-untagged.wav\t1000\tbonus\tUntagged, named here",
                         "4\tfile\taudio/mix/03-ashes.ogg\t1500\tmix\tMara Vell - Ashes in the Rain",
                         "5\turl\thttp://radio.example/stream\t130200\t\tStream Radio"}));

  RunResult broken = run({"audio/playlist/broken.m3u"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.err,
            "reelcalc-list: audio/playlist/broken.m3u: line 3 (../mix/missing.mp3): No such file "
            "or directory, and no #EXTINF length stands in for it\n"
            "reelcalc-list: audio/playlist/broken.m3u: line 5 (missing-too.ogg): No such file or "
            "directory, and no #EXTINF length stands in for it\n");
  EXPECT_EQ(broken.out,
            kC90 + "Low Tide - Kingfisher\n0:03\n *Starlight\n0:01\n" +
                sources({"1\tfile\taudio/mix/02-kingfisher.mp3\t2664\tmix\tLow Tide - Kingfisher",
                         "2\tfile\taudio/odd/star.flac\t1000\todd\t *Starlight"}));
}

TEST_F(ListRun, M3uFileUrlsAndPathsBesideThePlaylist) {
  ASSERT_EQ(::mkdir(dir_.file("lists").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir_.file("my music").c_str(), 0755), 0);
  dir_.write("my music/open road.flac", read_file(kAudio + "/mix/01-open-road.flac"));
  dir_.write("lists/night.opus", read_file(kAudio + "/mix/04-night-train.opus"));
  std::string url = "file://" + dir_.path() + "/my%20music/open%20road.flac";
  dir_.write("lists/urls.M3U", url + "\nfile://localhost" + dir_.path() + "/lists/night.opus\n" +
                                   "night.opus\n" + dir_.path() + "/lists/night.opus\n");
  RunResult result = run({"lists/urls.M3U"});
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string here = reelcalc::percent_encoded(dir_.path());
  EXPECT_EQ(
      result.out,
      kC90 + "The Wayfarers - Open Road\n0:02\n" +
          "The Wayfarers - Night Train\n0:03\n"
          "The Wayfarers - Night Train\n0:03\n"
          "The Wayfarers - Night Train\n0:03\n" +
          // Named by absolute paths, they stay absolute: the list may
          // be read from another folder.
          sources(
              {"1\tfile\t" + here + "/my%20music/open%20road.flac\t2000\tmy music\tThe Wayfarers - Open Road",
               "2\tfile\t" + here + "/lists/night.opus\t2500\tlists\tThe Wayfarers - Night Train",
               "3\tfile\tlists/night.opus\t2500\tlists\tThe Wayfarers - Night Train",
               "4\tfile\t" + here + "/lists/night.opus\t2500\tlists\tThe Wayfarers - Night Train"}));
}

TEST_F(ListRun, CueSheets) {
  RunResult side = run({"audio/cue/side.cue"});
  EXPECT_EQ(side.status, 0);
  EXPECT_EQ(side.err, "");
  EXPECT_EQ(side.out, kC90 +
                          "Mara Vell - Harbour Lights\n0:02\n"
                          "Mara Vell & The Tide - Gulls\n0:02\n"
                          "Mara Vell - Last Ferry\n0:02\n" +
                          kSideSources);

  RunResult missing = run({"audio/cue/missing-audio.cue"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "reelcalc-list: audio/cue/missing-audio.cue: track 2: cannot read its audio file "
            "gone.flac: No such file or directory\n");
  EXPECT_EQ(missing.out,
            kC90 + "Still Timed\n1:03\n" +
                sources({"1\ttrack\taudio/cue/gone.flac\t00:00:00\t01:02:03\t62040\tcue\tStill Timed"}));

  RunResult no_index = run({"audio/cue/no-index.cue"});
  EXPECT_EQ(no_index.status, 1);
  EXPECT_EQ(no_index.err, "reelcalc-list: audio/cue/no-index.cue: track 2: it has no INDEX 01\n");
  EXPECT_EQ(no_index.out,
            kC90 + "First\n0:03\nTrack 03\n0:03\n" +
                sources({"1\ttrack\taudio/cue/side.flac\t00:00:00\t00:02:74\t2987\tcue\tFirst",
                         "2\ttrack\taudio/cue/side.flac\t00:02:74\t00:05:00\t2014\tcue\tTrack 03"}));

  dir_.write("blank.cue", "REM nothing\n");
  RunResult blank = run({"blank.cue"});
  EXPECT_EQ(blank.status, 1);
  EXPECT_EQ(blank.err, "reelcalc-list: blank.cue: the sheet holds no TRACK\n");
  EXPECT_EQ(blank.out, kC90 + sources({}));
}

// A folder that holds a disc image and its CUE sheet gives the image's
// tracks, where the sheet stands in the name order, and not the image again
// as one song.
TEST_F(ListRun, FolderWithADiscImageAndItsSheet) {
  ASSERT_EQ(::mkdir(dir_.file("disc").c_str(), 0755), 0);
  dir_.write("disc/side.flac", read_file(kAudio + "/cue/side.flac"));
  dir_.write("disc/side.cue", read_file(kAudio + "/cue/side.cue"));
  dir_.write("disc/bonus.wav", silent_wav(8000, 8000));
  dir_.write("disc/zz.wav", silent_wav(8000, 8000));
  RunResult result = run({"disc"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(
      result.out,
      kC90 +
          "bonus\n0:01\n"
          "Mara Vell - Harbour Lights\n0:02\n"
          "Mara Vell & The Tide - Gulls\n0:02\n"
          "Mara Vell - Last Ferry\n0:02\n"
          "zz\n0:01\n" +
          sources(
              {"1\tfile\tdisc/bonus.wav\t1000\tdisc\tbonus",
               "2\ttrack\tdisc/side.flac\t00:00:00\t00:01:30\t1400\tdisc\tMara Vell - Harbour Lights",
               "3\ttrack\tdisc/side.flac\t00:01:30\t00:03:00\t1600\tdisc\tMara Vell & The Tide - Gulls",
               "4\ttrack\tdisc/side.flac\t00:03:00\t00:05:00\t2000\tdisc\tMara Vell - Last Ferry",
               "5\tfile\tdisc/zz.wav\t1000\tdisc\tzz"}));
  // A sheet whose audio is missing still claims nothing else of the folder.
  dir_.write("disc/other.cue", "FILE \"gone.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  RunResult missing = run({"--no-sources", "disc"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "reelcalc-list: disc/other.cue: track 1: cannot read its audio file gone.flac: No such "
            "file or directory\n");
  EXPECT_EQ(missing.out, result.out.substr(0, result.out.find("\n\n") + 1));
}

// A data track is no song, though its mark ends the track before it; a
// data file is never read.
TEST_F(ListRun, CueDataTrackIsNoSong) {
  RunResult result = run({"audio/cue/data-track.cue"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            kC90 + "Open Water\n0:02\nShoreline\n0:02\n" +
                sources({"1\ttrack\taudio/cue/side.flac\t00:00:00\t00:02:00\t2000\tcue\tOpen Water",
                         "2\ttrack\taudio/cue/side.flac\t00:02:00\t00:04:00\t2000\tcue\tShoreline"}));
}

// An audio file that is there but holds no audio times none of its tracks;
// a missing one still leaves the tracks its marks time.
TEST_F(ListRun, CueAudioFileUnreadableOrMissing) {
  RunResult result = run({"audio/cue/unreadable-audio.cue"});
  EXPECT_EQ(result.status, 1);
  const std::string unreadable =
      ": cannot read its audio file ../odd/broken.mp3: the file gives no playing time\n";
  EXPECT_EQ(result.err,
            "reelcalc-list: audio/cue/unreadable-audio.cue: track 1" + unreadable +
                "reelcalc-list: audio/cue/unreadable-audio.cue: track 2" + unreadable +
                "reelcalc-list: audio/cue/unreadable-audio.cue: track 3" + unreadable +
                "reelcalc-list: audio/cue/unreadable-audio.cue: track 5: cannot read its audio "
                "file gone.flac: No such file or directory\n");
  EXPECT_EQ(result.out,
            kC90 + "Timed Anyway\n0:02\n" +
                sources({"1\ttrack\taudio/cue/gone.flac\t00:00:00\t00:01:40\t1534\tcue\tTimed Anyway"}));

  // Unreadable in other ways: a folder, a file of no audio format.
  ASSERT_EQ(::mkdir(dir_.file("side.flac").c_str(), 0755), 0);
  dir_.write("notes.txt", "not audio\n");
  const std::string tracks =
      "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
      "    INDEX 01 00:01:00\n";
  dir_.write("folder.cue", "FILE \"side.flac\" WAVE\n" + tracks);
  dir_.write("text.cue", "FILE \"notes.txt\" WAVE\n" + tracks);
  const std::pair<const char*, const char*> cases[] = {
      {"folder.cue", "cannot read its audio file side.flac: Is a directory"},
      {"text.cue",
       "cannot read its audio file notes.txt: not a kind of audio file this program reads"},
  };
  for (const auto& [sheet, reason] : cases) {
    RunResult failed = run({sheet});
    std::string at = "reelcalc-list: " + std::string(sheet) + ": track ";
    EXPECT_EQ(failed.status, 1) << sheet;
    EXPECT_EQ(failed.err, at + "1: " + reason + "\n" + at + "2: " + reason + "\n") << sheet;
    EXPECT_EQ(failed.out, kC90 + sources({})) << sheet;
  }
}

// Lengths that the headers alone get wrong, timed as they play.
TEST_F(ListRun, TrueLengthsOfLossyFiles) {
  RunResult result = run({"audio/lengths"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // Gapless data trims 2 s from what a player that ignores it plays: 2.128 s
  // by the sample table, 2.16 s in 30 MPEG frames. The longer counts.
  EXPECT_EQ(
      result.out,
      kC90 +
          "Mara Vell - No Gap\n0:03\n"
          "Low Tide - Seamless\n0:03\n"
          "Deep Water\n0:02\n"                   // was refused
          "Low Tide - Long Way Round\n0:03\n" +  // not 0:02
          sources({"1\tfile\taudio/lengths/itunes-gapless.m4a\t2128\tlengths\tMara Vell - No Gap",
                   "2\tfile\taudio/lengths/lame-gapless.mp3\t2160\tlengths\tLow Tide - Seamless",
                   "3\tfile\taudio/lengths/ogg-flac.oga\t2000\tlengths\tDeep Water",
                   "4\tfile\taudio/lengths/vbr-no-xing.mp3\t2664\tlengths\tLow Tide - Long Way Round"}));
}

// 60.0004 s in every format is 1:01: the ceiling of the exact sample
// count, never of milliseconds already rounded down.
TEST_F(ListRun, AMinuteAndAFractionIsOneMinuteOne) {
  RunResult result = run({"audio/minute"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, kC90 + "Minute\n1:01\nMinute\n1:01\nMinute\n1:01\nMinute\n1:01\n" +
                            sources({"1\tfile\taudio/minute/minute.flac\t60001\tminute\tMinute",
                                     "2\tfile\taudio/minute/minute.m4a\t60001\tminute\tMinute",
                                     "3\tfile\taudio/minute/minute.ogg\t60001\tminute\tMinute",
                                     "4\tfile\taudio/minute/minute.opus\t60001\tminute\tMinute"}));
}

// Songs are numbered in the order the inputs give them, whatever kind.
TEST_F(ListRun, InputsOfEveryKindInOrder) {
  RunResult result = run({"audio/cue/side.cue", "audio/odd/star.flac", "audio/mix/bonus"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            kC90 +
                "Mara Vell - Harbour Lights\n0:02\n"
                "Mara Vell & The Tide - Gulls\n0:02\n"
                "Mara Vell - Last Ferry\n0:02\n"
                " *Starlight\n0:01\nHidden Track\n0:02\n08-untagged\n0:01\n" +
                sources({kSideLines[0], kSideLines[1], kSideLines[2],
                         "4\tfile\taudio/odd/star.flac\t1000\todd\t *Starlight",
                         "5\tfile\taudio/mix/bonus/07-hidden.flac\t1200\tbonus\tHidden Track",
                         "6\tfile\taudio/mix/bonus/08-untagged.wav\t1000\tbonus\t08-untagged"}));
}

TEST_F(ListRun, RequireMarksByTitleOrPath) {
  struct Case {
    std::vector<std::string> requires_text;
    std::string marked;  // the songs of audio/mix, 1 for each marked one
  };
  const Case cases[] = {
      {{"--require=ashes"}, "00100000"},
      {{"--require=LOW TIDE"}, "01001000"},  // the artist is part of the title
      {{"--require=bonus/"}, "00000011"},    // the path
      {{"--require=.wav"}, "00000101"},
      {{"--require=night", "--require=Open"}, "10010000"},
      {{"--require=a"}, "11111111"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.requires_text;
    args.push_back("audio/mix");
    RunResult result = run(args);
    std::string shown = ::testing::PrintToString(c.requires_text);
    EXPECT_EQ(result.status, 0) << shown;
    std::string marked;
    size_t at = kC90.size();
    while (at < result.out.size() && result.out[at] != '\n') {
      marked += result.out[at] == '*' ? '1' : '0';
      at = result.out.find('\n', result.out.find('\n', at) + 1) + 1;
    }
    EXPECT_EQ(marked, c.marked) << shown << "\n" << result.out;
  }
  // A star from the tags is no mark; --require adds one before it.
  RunResult star = run({"--require=star", "audio/odd/star.flac"});
  EXPECT_EQ(star.out, kC90 + "* *Starlight\n0:01\n" +
                          sources({"1\tfile\taudio/odd/star.flac\t1000\todd\t* *Starlight"}));
}

TEST_F(ListRun, RequireThatMatchesNothingWritesNothing) {
  RunResult result =
      run({"--require=Ashs", "--require=moon", "--require=zzz", "audio/mix", "-o", "list.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "reelcalc-list: --require=Ashs matches no song\n"
            "reelcalc-list: --require=zzz matches no song\n"
            "reelcalc-list: nothing written\n");
  EXPECT_FALSE(reelcalc_test::file_exists(dir_.file("list.txt")));
}

void write_wavs(const ScratchDir& dir, const std::string& folder, int count) {
  ASSERT_EQ(::mkdir(dir.file(folder).c_str(), 0755), 0);
  const std::string wav = silent_wav(8000, 8);
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/song%03d.wav", i);
    dir.write(folder + name, wav);
  }
}

TEST_F(ListRun, AtMost99Songs) {
  write_wavs(dir_, "many", 99);
  RunResult ok = run({"many", "-o", "list.txt"});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.err, "");
  std::string list = dir_.read("list.txt");
  // The list's lines, the empty line, the block's first line and one a song.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 3 + 2 * 99 + 2 + 99);
  EXPECT_NE(list.find("song098\n0:01\n"), std::string::npos);

  RunResult over = run({"many", "audio/odd/star.flac", "-o", "over.txt"});
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.out, "");
  EXPECT_EQ(over.err,
            "reelcalc-list: more than 99 songs, but a list holds at most 99; nothing written\n");
  EXPECT_FALSE(reelcalc_test::file_exists(dir_.file("over.txt")));
}

TEST_F(ListRun, OutputFile) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-o", "list.txt", "audio/mix"},
        std::vector<std::string>{"audio/mix", "--output=list.txt"},
        std::vector<std::string>{"-olist.txt", "audio/mix"}}) {
    ::remove(dir_.file("list.txt").c_str());
    RunResult result = run(args);
    std::string shown = ::testing::PrintToString(args);
    EXPECT_EQ(result.status, 0) << shown;
    EXPECT_EQ(result.out, "") << shown;
    EXPECT_EQ(result.err, "") << shown;
    // Its paths go from the list file's folder, here the working folder.
    std::string from_list = kMixSources;
    from_list.replace(from_list.find("the working folder"), 18, "the list's folder");
    EXPECT_EQ(dir_.read("list.txt"), kC90 + kMixSongs + from_list) << shown;
  }
  // An existing file is replaced; a list in another folder names its files from there.
  ASSERT_EQ(::mkdir(dir_.file("lists").c_str(), 0755), 0);
  dir_.write("lists/list.txt", std::string(5000, 'x'));
  EXPECT_EQ(run({"-o", "lists/list.txt", "audio/odd/star.flac"}).status, 0);
  EXPECT_EQ(dir_.read("lists/list.txt"),
            kC90 +
                " *Starlight\n0:01\n\n"
                "Song sources written by reelcalc-list, with lengths and albums, paths from the list's "
                "folder:\n1\tfile\t../audio/odd/star.flac\t1000\todd\t *Starlight\n");
}

TEST_F(ListRun, NeverOverwritesAnInput) {
  ASSERT_EQ(::mkdir(dir_.file("own").c_str(), 0755), 0);
  const std::string flac = read_file(kAudio + "/mix/01-open-road.flac");
  dir_.write("own/a.flac", flac);
  dir_.write("own/list.m3u", "a.flac\n");
  dir_.write("own/side.cue", "FILE \"a.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  ASSERT_EQ(::symlink("a.flac", dir_.file("own/link.flac").c_str()), 0);
  dir_.write("own/bad.mp3", "not audio\n");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"own/a.flac", "-o", "own/a.flac"}, "own/a.flac"},
      {{"own", "-o", "./own/a.flac"}, "./own/a.flac"},             // read inside a folder
      {{"own/list.m3u", "-o", "own/link.flac"}, "own/link.flac"},  // an entry, through a link
      {{"own/list.m3u", "-o", "own/list.m3u"}, "own/list.m3u"},    // the playlist itself
      {{"own/side.cue", "--output=own/a.flac"}, "own/a.flac"},     // a sheet's audio file
      {{"own/bad.mp3", "-o", "own/bad.mp3"}, "own/bad.mp3"},       // even one that gave no song
  };
  for (const auto& [args, name] : cases) {
    std::string shown = ::testing::PrintToString(args);
    RunResult result = run(args);
    EXPECT_EQ(result.status, 1) << shown;
    // The last message; a song that could not be had is named before it.
    const std::string refusal =
        "reelcalc-list: refusing to overwrite the input file: " + name + "\n";
    ASSERT_GE(result.err.size(), refusal.size()) << shown;
    EXPECT_EQ(result.err.substr(result.err.size() - refusal.size()), refusal) << shown;
    EXPECT_EQ(result.out, "") << shown;
    EXPECT_EQ(dir_.read("own/a.flac"), flac) << shown;
    EXPECT_EQ(dir_.read("own/list.m3u"), "a.flac\n") << shown;
    EXPECT_EQ(dir_.read("own/bad.mp3"), "not audio\n") << shown;
  }
}

TEST_F(ListRun, WriteErrors) {
  RunOptions full;
  full.stdout_path = "/dev/full";
  RunResult console = run({"audio/mix"}, full);
  EXPECT_EQ(console.status, 1);
  EXPECT_EQ(console.err,
            "reelcalc-list: cannot write to standard output: No space left on device\n");

  RunResult file = run({"audio/mix", "-o", "/dev/full"});
  EXPECT_EQ(file.status, 1);
  EXPECT_EQ(file.err, "reelcalc-list: cannot write /dev/full: No space left on device\n");

  RunResult folder = run({"audio/mix", "-o", "no/such/folder/list.txt"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err,
            "reelcalc-list: cannot create no/such/folder/list.txt: No such file or directory\n");

  RunOptions closed;
  closed.close_stdout = true;
  RunResult none = run({"audio/mix"}, closed);
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "reelcalc-list: cannot write to standard output: Bad file descriptor\n");
}

// Runs reelcalc-list with args, its standard output a pipe whose reading
// end is already closed, and returns its exit status and standard error.
RunResult run_into_closed_pipe(const std::string& dir, const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  ::close(fds[0]);
  std::string err_path = dir + "/.closed-pipe-err";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(err, 2);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    exec_list(args);
    ::_exit(127);
  }
  ::close(fds[1]);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  RunResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.err = read_file(err_path);
  return result;
}

TEST_F(ListRun, ClosedPipe) {
  RunResult result = run_into_closed_pipe(dir_.path(), {"audio/mix"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "reelcalc-list: cannot write to standard output: Broken pipe\n");
}

// Runs reelcalc-list with its standard error on a terminal and returns what
// the terminal shows.
std::string terminal_stderr(const std::string& dir, const std::vector<std::string>& args) {
  return reelcalc_test::terminal_output(dir, [&] {
    int out = ::open("/dev/null", O_WRONLY);
    ::dup2(out, 1);
    exec_list(args);
  });
}

TEST_F(ListRun, ClosingLineOnATerminal) {
  EXPECT_EQ(terminal_stderr(dir_.path(), {"audio/mix"}), "reelcalc-list: 8 songs, 0:18 in all\r\n");
  EXPECT_EQ(terminal_stderr(dir_.path(), {"audio/odd/star.flac"}),
            "reelcalc-list: 1 song, 0:01 in all\r\n");
  // Not when it goes to a file or a pipe.
  EXPECT_EQ(run({"audio/mix"}).err, "");
}

// The list written for the fixtures, piped into reelcalc, gives the report
// checked in beside them.
TEST_F(ListRun, RoundTripThroughReelcalc) {
  std::string bin = REELCALC_BINARY;
  bin.erase(bin.rfind('/'));
  RunResult result = run_shell(
      dir_.path(),
      "reelcalc-list --stop=4 --min=0:09 --max=0:10 --require=ashes audio/mix | reelcalc -", bin);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, read_file(kAudio + "/expected/mix-roundtrip.out"));
}

// A name from a folder or a playlist line goes into a message with what a
// terminal would act on escaped: an ESC sequence could recolour, retitle or
// clear it.
TEST_F(ListRun, MessagesShowNamesEscaped) {
  const std::string retitles = std::string("\x1b]0;owned\x07") + "bad.mp3";
  dir_.write("esc.m3u", std::string("\x1b[31mgone.flac\n#EXTINF:-1,x\n\x9b") + "2Jalso-gone.ogg\n");
  dir_.write(retitles, read_file(kAudio + "/odd/broken.mp3"));
  RunResult result = run({"esc.m3u", retitles, "audio/odd/star.flac"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "reelcalc-list: esc.m3u: line 1 (\\033[31mgone.flac): No such file or directory, and "
            "no #EXTINF length stands in for it\n"
            "reelcalc-list: esc.m3u: line 3 (\\x9b2Jalso-gone.ogg): No such file or directory, and "
            "no #EXTINF length stands in for it\n"
            "reelcalc-list: \\033]0;owned\\007bad.mp3: the file gives no playing time\n");
  EXPECT_EQ(result.out, kC90 + " *Starlight\n0:01\n" + sources({kStarLine}));
  RunResult option = run({"--tape=\x1b[2J", "audio/odd/star.flac"});
  EXPECT_EQ(option.err.substr(0, option.err.find('\n')),
            "reelcalc-list: not a tape: --tape=\\033[2J (C46, C60, C90, C100, C110, C120, or C and "
            "its minutes)");
}

// A playlist or a sheet is read no further than 16 MiB: a huge file named
// like one is left out with a message, and the other inputs are listed.
TEST_F(ListRun, PlaylistsAndSheetsUpTo16MiB) {
  for (const char* name : {"big.m3u", "big.cue"}) {
    int fd = ::open(dir_.file(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{100} << 20), 0);  // 100 MB, with no disk behind it
    ::close(fd);
  }
  // Exactly 16 MiB is still read: an entry, then a line of blanks.
  ASSERT_EQ(::mkdir(dir_.file("x").c_str(), 0755), 0);
  std::string edge = "../audio/odd/star.flac\n";
  edge += std::string((std::size_t{16} << 20) - edge.size(), ' ');
  dir_.write("x/edge.m3u", edge);
  RunResult result = run({"big.m3u", "big.cue", "x/edge.m3u", "audio/mix/bonus/07-hidden.flac"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "reelcalc-list: big.m3u: more than 16 MiB, too large for a playlist\n"
            "reelcalc-list: big.cue: more than 16 MiB, too large for a CUE sheet\n");
  EXPECT_EQ(result.out,
            kC90 + " *Starlight\n0:01\nHidden Track\n0:02\n" + sources({kStarLine, kHiddenLine}));
}

}  // namespace

namespace {

// Runs reelcalc-list as run_list does, ended by a watchdog should it wait
// longer than any run takes, and with its files limited to `most_bytes`
// when given (the limit of ulimit -f).
RunResult run_list_watched(const std::string& dir, const std::vector<std::string>& args,
                           rlim_t most_bytes = RLIM_INFINITY, const RunOptions& options = {}) {
  return reelcalc_test::run_child(dir, options, [&] {
    ::alarm(20);
    struct rlimit limit = {most_bytes, most_bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    exec_list(args);
  });
}

// The names in dir that are not the test's own, for what a run left behind.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  reelcalc::PosixEnv().read_folder(dir, &names);
  std::sort(names.begin(), names.end());
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& n) {
                               return n == ".stdin" || n == ".stdout" || n == ".stderr";
                             }),
              names.end());
  return names;
}

}  // namespace

// A playlist or a sheet that is a named pipe is refused at once: opening it
// would wait for a writer forever.
TEST_F(ListRun, NeverWaitsOnAPipe) {
  for (const char* name : {"p.m3u", "p.cue"}) {
    ASSERT_EQ(::mkfifo(dir_.file(name).c_str(), 0644), 0);
    RunResult result = run_list_watched(dir_.path(), {name, "audio/odd/star.flac"});
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_EQ(result.err, "reelcalc-list: " + std::string(name) + ": not a regular file\n");
    EXPECT_EQ(result.out, kC90 + " *Starlight\n0:01\n" + sources({kStarLine}));
  }
}

// Past the file size limit the list is a failed write, said as one, and
// the old list stays whole; no temporary file is left.
TEST_F(ListRun, PastTheFileSizeLimit) {
  dir_.write("list.txt", "the old list\n");
  RunResult file = run_list_watched(dir_.path(), {"audio/mix", "-o", "list.txt"}, 200);
  EXPECT_EQ(file.status, 1);
  EXPECT_EQ(file.err, "reelcalc-list: cannot write list.txt: File too large\n");
  EXPECT_EQ(dir_.read("list.txt"), "the old list\n");
  EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"audio", "list.txt"}));

  RunOptions to_file;
  to_file.stdout_path = dir_.file("out.txt");
  RunResult console = run_list_watched(dir_.path(), {"audio/mix"}, 200, to_file);
  EXPECT_EQ(console.status, 1);
  EXPECT_EQ(console.err, "reelcalc-list: cannot write to standard output: File too large\n");

  // The list written whole replaces the old one.
  RunResult whole = run_list_watched(dir_.path(), {"audio/mix", "-o", "list.txt"});
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(dir_.read("list.txt").substr(0, (kC90 + kMixSongs).size()), kC90 + kMixSongs);
  EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"audio", "list.txt", "out.txt"}));
}

// A song file cut short, even by a few bytes, is listed for no playing
// time rather than for what is left of it: an Ogg file ending inside a
// page, as a WAV file short of its data size.
TEST_F(ListRun, AFileCutShortGivesNoPlayingTime) {
  for (const char* name : {"03-ashes.ogg", "04-night-train.opus", "06-morning.wav"}) {
    const std::string whole = dir_.read(std::string("audio/mix/") + name);
    for (std::size_t cut_by : {1, 10, 500}) {
      dir_.write(name, whole.substr(0, whole.size() - cut_by));
      RunResult result = run({name});
      EXPECT_EQ(result.status, 1) << name << " " << cut_by;
      EXPECT_EQ(result.err, "reelcalc-list: " + std::string(name) + ": " +
                                std::string(reelcalc::kNoPlayingTime) + "\n")
          << name << " " << cut_by;
    }
  }
}

// Control characters of every kind in a title become blanks: C0, DEL, the
// C1 controls of UTF-8 and a lone byte 0x9B, which a terminal reading
// Latin-1 takes for CSI.
TEST_F(ListRun, ControlsOfEveryKindBlankInTitles) {
  const std::string wav = silent_wav(8000, 8000);
  dir_.write(std::string("a\x1b[2Jb.wav"), wav);
  dir_.write(std::string("c\xc2\x9b") + "2Jd.wav", wav);
  dir_.write(std::string("e\x9b") + "2Jf.wav", wav);
  dir_.write(std::string("g\xc2\x85h\x7f.wav"), wav);
  RunResult result =
      run({"--no-sources", std::string("a\x1b[2Jb.wav"), std::string("c\xc2\x9b") + "2Jd.wav",
           std::string("e\x9b") + "2Jf.wav", std::string("g\xc2\x85h\x7f.wav")});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, kC90 + "a [2Jb\n0:01\nc 2Jd\n0:01\ne 2Jf\n0:01\ng h\n0:01\n");
}

// A file whose audio cannot be read is left out with a message, though the
// audio library would give its bytes a length: junk named like Musepack.
TEST_F(ListRun, JunkNamedLikeMusepackIsNoSong) {
  std::string junk;
  std::uint32_t state = 12345;
  for (int i = 0; i < 3000; ++i) {
    state = state * 1103515245u + 12345u;
    junk += static_cast<char>(state >> 24);
  }
  dir_.write("junk.mpc", junk);
  RunResult result = run({"junk.mpc", "audio/odd/star.flac"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "reelcalc-list: junk.mpc: cannot be read as audio\n");
  EXPECT_EQ(result.out, kC90 + " *Starlight\n0:01\n" + sources({kStarLine}));
}

// A name too long for any path is cut in the message, its start and end kept.
TEST_F(ListRun, LongNamesCutInMessages) {
  const std::string name = std::string(5000, 'x') + "/song.flac";
  RunResult result = run({name, "audio/odd/star.flac"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "reelcalc-list: " + std::string(200, 'x') + "..." +
                            name.substr(name.size() - 100) + ": File name too long\n");
}
