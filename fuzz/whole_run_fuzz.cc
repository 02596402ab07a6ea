// Fuzzes a whole run in memory: a song list read from arbitrary bytes goes
// through the combination stage, and the console and report bytes must be
// exactly what a naive walk over every subset writes.
//
// The first byte picks the run's options: bit 0 the short form, bit 1 a
// report file apart from the console. The rest is the song list.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "combinations.h"
#include "fuzz_check.h"
#include "report.h"
#include "song_list.h"

// The fast search joins the comparison once it exists; CMake turns this on
// when SearchMethod has kFast.
#ifndef REELCALC_FUZZ_FAST_SEARCH
#define REELCALC_FUZZ_FAST_SEARCH 0
#endif

namespace {

using reelcalc::SongList;

// Lists are cut to this many songs for the naive walk, which visits every
// subset.
constexpr int kMaxWalkedSongs = 12;
// Keeps every run short when many subsets qualify.
constexpr std::int64_t kMaxStopCount = 200;

constexpr char kInputName[] = "SONGS.TXT";
constexpr char kOutputName[] = "OUT.TXT";

struct RunBytes {
  std::string console;
  std::string report;  // empty when the report went to the console
};

RunBytes run(const SongList& list, bool short_format, bool to_file, reelcalc::SearchMethod method) {
  reelcalc::Output console;
  reelcalc::Output report;
  reelcalc::find_combinations(list, short_format, kInputName, kOutputName, console,
                              to_file ? report : console, method);
  return {console.text(), report.text()};
}

// The texts of a run, written the plain way: one subset after another, one
// field after another.
RunBytes naive_run(const SongList& list, bool short_format, bool to_file) {
  RunBytes bytes;
  std::string& console = bytes.console;
  std::string& report = to_file ? bytes.report : bytes.console;
  const int n = list.number_of_songs;
  if (list.number_of_stars != 0) {
    console += std::string("The inputfile '") + kInputName +
               "' has at least one song marked with a '*'.\n";
    report += "Only those combinations with the following songs will be reported:\n";
    for (int k = 1; k <= n; ++k) {
      const std::string& title = list.All_Songs[k].Title;
      if (title[0] == '*') report += "\t(" + std::to_string(k) + ")\t" + title.substr(1);
    }
  }
  if (to_file) {
    console += std::string("\nWriting valid combinations to the file: ") + kOutputName + "\n";
    report += std::string("\nInput filename: ") + kInputName + "\n";
    console += "\nWriting combination:";
  }
  report += "\nMinimum time: " + list.Min_Time + "\nMaximum time: " + list.Max_Time + "\n";

  std::int64_t combo = 0;
  for (std::uint64_t x = (std::uint64_t{1} << n) - 1; x >= 1; --x) {
    reelcalc::TimeValue total = 0;
    bool over = false;
    int stars = 0;
    for (int y = n; y >= 1 && !over; --y) {
      if ((x >> (y - 1) & 1) == 0) continue;
      total = reelcalc::add_saturated(total, list.All_Songs[y].SecondsDuration);
      over = total > list.MaxTime;  // the songs below are never looked at
      stars += list.All_Songs[y].Title[0] == '*';
    }
    if (over || total < list.MinTime || stars != list.number_of_stars) continue;
    ++combo;
    if (to_file) console += " " + std::to_string(combo);
    report += "\n------------------------------\nTotal time of " +
              reelcalc::format_total_time(total) + "\tPermutation: " + std::to_string(x) +
              "\t  Combination: " + std::to_string(combo) + "\n";
    if (short_format) report += "Song sequence: ";
    for (int k = 1; k <= n; ++k) {
      if ((x >> (k - 1) & 1) == 0) continue;
      if (short_format) {
        report += std::to_string(k) + " ";
      } else {
        report += "Song (" + std::to_string(k) + ") " + list.All_Songs[k].Title;
      }
    }
    if (combo == list.stop_after_combo) break;
  }
  return bytes;
}

#if REELCALC_FUZZ_FAST_SEARCH
// The lists on which the fast search's work follows the size of its
// report: no negative time and an upper limit below 90 hours. Negative
// times, or a window of years, let so many running totals qualify along
// the way that no table of search states covers them, and some such lists
// take the search ages.
bool search_follows_report(const SongList& list) {
  if (list.MaxTime >= 90 * 3600) return false;
  for (int k = 1; k <= list.number_of_songs; ++k) {
    if (list.All_Songs[k].SecondsDuration < 0) return false;
  }
  return true;
}

// Checks every subset the fast search reports: it qualifies by the walk's
// rules (each running total within the upper limit, the total within the
// window, every starred song in), its songs come highest first, and the
// subsets come in descending order. Ends the search at the stop count.
class CheckingSink : public reelcalc::CombinationSink {
 public:
  explicit CheckingSink(const SongList& list) : list_(list) {}

  bool take(reelcalc::Subset x, const int* tape, int z, int kept,
            reelcalc::TimeValue RunTime) override {
    FUZZ_CHECK(x >= 1 && x <= reelcalc::all_songs_subset(list_.number_of_songs));
    FUZZ_CHECK(kept >= 0 && kept <= z && static_cast<std::size_t>(kept) <= last_tape_.size());
    FUZZ_CHECK(std::equal(tape, tape + kept, last_tape_.begin()));
    last_tape_.assign(tape, tape + z);
    FUZZ_CHECK(taken_ == 0 || x < last_);
    last_ = x;
    int record = 0;
    int stars = 0;
    reelcalc::TimeValue total = 0;
    for (int y = list_.number_of_songs; y >= 1; --y) {
      if ((x >> (y - 1) & 1) == 0) continue;
      FUZZ_CHECK(record < z && tape[record] == y);
      ++record;
      total = reelcalc::add_saturated(total, list_.All_Songs[y].SecondsDuration);
      FUZZ_CHECK(total <= list_.MaxTime);
      stars += list_.All_Songs[y].starred();
    }
    FUZZ_CHECK(record == z);
    FUZZ_CHECK(total == RunTime && total >= list_.MinTime);
    FUZZ_CHECK(stars == list_.number_of_stars);
    return ++taken_ != list_.stop_after_combo;
  }

 private:
  const SongList& list_;
  reelcalc::Subset last_ = 0;
  std::vector<int> last_tape_;
  std::int64_t taken_ = 0;
};
#endif

void cut_to(SongList& list, int songs) {
  list.All_Songs.resize(songs + 1);
  list.number_of_songs = songs;
  list.number_of_stars = 0;
  for (int k = 1; k <= songs; ++k) list.number_of_stars += list.All_Songs[k].starred();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool short_format = data[0] & 1;
  const bool to_file = data[0] & 2;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  SongList list;
  if (reelcalc::read_song_list(in, list) != reelcalc::ReadStatus::kOk) return 0;
  if (list.stop_after_combo < 1 || list.stop_after_combo > kMaxStopCount) {
    list.stop_after_combo = kMaxStopCount;
  }

#if REELCALC_FUZZ_FAST_SEARCH
  // On a long list only the fast search ends in time, and only where its
  // work is bounded by the stop count. Other long lists are compared with
  // the walk on their first songs only.
  if (list.number_of_songs > kMaxWalkedSongs && search_follows_report(list)) {
    run(list, short_format, to_file, reelcalc::SearchMethod::kFast);
    CheckingSink sink(list);
    reelcalc::search_subsets(list, sink);
  }
#endif

  if (list.number_of_songs > kMaxWalkedSongs) cut_to(list, kMaxWalkedSongs);
  RunBytes walked = run(list, short_format, to_file, reelcalc::SearchMethod::kPlainWalk);
  RunBytes expected = naive_run(list, short_format, to_file);
  FUZZ_CHECK(walked.console == expected.console);
  FUZZ_CHECK(walked.report == expected.report);

#if REELCALC_FUZZ_FAST_SEARCH
  RunBytes fast = run(list, short_format, to_file, reelcalc::SearchMethod::kFast);
  FUZZ_CHECK(fast.console == walked.console);
  FUZZ_CHECK(fast.report == walked.report);
#endif
  return 0;
}
