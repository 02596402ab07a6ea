// The albums of reelcalc-list's song sources, into reelcalc --albums: an
// album of 14 tagged songs and two folders named by their folders, through
// the pipe, each album kept whole on one side.
#include <gtest/gtest.h>

#include <string>

#include "support/list_program.h"
#include "support/run_program.h"
#include "support/text_diff.h"

namespace {

using reelcalc_test::kAudio;
using reelcalc_test::run_shell;
using reelcalc_test::RunResult;
using reelcalc_test::same_text;
using reelcalc_test::ScratchDir;

std::string bin_folder() {
  std::string bin = REELCALC_BINARY;
  bin.erase(bin.rfind('/'));
  return bin;
}

TEST(Albums, FromTheTagsOrTheFolderIntoTheSides) {
  ScratchDir dir;
  ASSERT_EQ(run_shell(dir.path(), "cp -R '" + kAudio + "' audio").status, 0);
  // Estuary (songs 1-14, 30 s), mix (15-20, its folder's name: 15 s) and
  // bonus (21-22, 3 s) on sides of 0:15 to 0:31.
  const RunResult list =
      run_shell(dir.path(), "reelcalc-list --min=0:15 --max=0:31 audio/album audio/mix > songs.txt",
                bin_folder());
  ASSERT_EQ(list.status, 0) << list.err;
  const std::string written = dir.read("songs.txt");
  EXPECT_NE(written.find("with lengths and albums, paths from the working folder:\n"
                         "1\tfile\taudio/album/01-slack-water.flac\t2000\tEstuary\t"
                         "Low Tide - Slack Water\n"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("\n21\tfile\taudio/mix/bonus/07-hidden.flac\t1200\tbonus\tHidden Track\n"),
            std::string::npos)
      << written;

  const RunResult count =
      run_shell(dir.path(), "reelcalc songs.txt --sides --albums --count", bin_folder());
  EXPECT_EQ(count.status, 0) << count.err;
  // Estuary on one side, mix with or without bonus on the other; either
  // way round is one plan, since nothing tells the sides apart.
  EXPECT_TRUE(
      same_text("\nThere are 4194303 possible permutations of the 22 songs within 'SONGS.TXT'.\n"
                "\nMinimum time: 0:15\nMaximum time: 0:31\n"
                "Albums kept together: 1-14, 15-20, 21-22\n"
                "\nCombinations within the window: 2\n",
                count.out));

  const RunResult best = run_shell(
      dir.path(), "reelcalc songs.txt --sides --albums --side-a=15 --best=1 /s", bin_folder());
  EXPECT_EQ(best.status, 0) << best.err;
  EXPECT_TRUE(
      same_text("\nThere are 4194303 possible permutations of the 22 songs within 'SONGS.TXT'.\n"
                "REELCALC will report the 1 combinations that fill the tape best.\n"
                "\nMinimum time: 0:15\nMaximum time: 0:31\n"
                "Albums kept together: 1-14, 15-20, 21-22\n"
                "On side A: 15\n"
                "\n------------------------------\n"
                "Side A, total time of 0:18\tPermutation: 4177920\t  Combination: 1\n"
                "Song sequence: 15 16 17 18 19 20 21 22 \n"
                "Side B, total time of 0:30\tPermutation: 16383\n"
                "Song sequence: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 ",
                best.out));
}

}  // namespace
