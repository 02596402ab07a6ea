// Inputs the fuzzers found in the fast search, kept as regular cases.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "core/listing.h"
#include "support/run_settings.h"
#include "text/report.h"
#include "text/song_list_reader.h"
#include "text/write_report.h"

namespace {

using reelcalc::SearchMethod;

// Whether the search over the list in `text` ends within `seconds`: a guard
// against a search that would run for ages, far above what a correct one
// takes (milliseconds). The search runs in a child process that is stopped
// at the limit.
bool search_ends(const std::string& text, SearchMethod method, unsigned seconds) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(seconds);
    std::istringstream in(text);
    reelcalc::SongList list;
    reelcalc::read_song_list(in, list);
    reelcalc::Output console;
    reelcalc::write_report(list, reelcalc_test::run_settings(true, "SONGS.TXT", "", method),
                           console, console);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string list_with_silences(const std::string& first_songs) {
  std::string list = "1\n10:00\n20:00\n" + first_songs;
  for (int k = 0; k < 60; ++k) list += "Silence\n0:00\n";
  return list + "Sixty\n1:00\n";
}

// 2^60 subsets of zero-length songs, none of which can reach the lower
// limit: without "Big" the songs add up to at most 1:00, and "Big" alone
// passes the upper limit. The search must skip them all at once.
TEST(FastSearchRegress, ZeroLengthSongsWithNothingToReport) {
  EXPECT_TRUE(search_ends(list_with_silences("Big\n56:00\n"), SearchMethod::kFast, 60));
}

// A negative duration rules out the tables of reachable totals, and bounds
// alone would leave every one of those subsets to visit.
TEST(FastSearchRegress, NegativeDurationWithNothingToReport) {
  EXPECT_TRUE(
      search_ends(list_with_silences("Negative\n-3:00\nBig\n56:00\n"), SearchMethod::kFast, 60));
}

// Required songs that add up to 10:23 and one song of 99999 minutes with a
// window of 60 to 99999 minutes: the long song fits alone but not with the
// required ones, so nothing qualifies. The window is too wide for the tables
// of reachable totals, and bounds alone would leave every subset of the
// zero-length songs to visit.
TEST(FastSearchRegress, HugeDurationWithRequiredSongs) {
  const std::string long_song = "99999";
  std::string list =
      "0\n60\n" + long_song + "\n*A\n0:00\n*B\n9:00\n*C\n1:00\nLong\n" + long_song + "\n";
  for (int k = 0; k < 60; ++k) list += "Silence\n0:00\n";
  list += "*D\n0:23\n";
  EXPECT_TRUE(search_ends(list, SearchMethod::kFast, 60));
}

}  // namespace
