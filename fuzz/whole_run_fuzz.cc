// Fuzzes a whole run in memory: a song list read from arbitrary bytes goes
// through write_report, and the console and report bytes must be
// exactly what the plain model of tests/support/reference_run.h, which
// tries every subset (or every plan of two sides), writes.
//
// The first byte picks the run's options: bit 0 the short form, bit 1 a
// report file apart from the console, bits 2 and 3 the question (1: the
// best fits, 2: the count, 0 and 3: the listing), bit 4 both sides, bit 5 a
// gap between songs, bit 6 an N past any count for the best fits, bit 7 a
// gap counted in quarter minutes. With a gap the next byte gives it in
// seconds (or in quarter minutes, up to an hour); with the best fits the
// next byte gives N - 1. The rest is the song list.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/support/reference_run.h"
#include "core/listing.h"
#include "fuzz_check.h"
#include "text/report.h"
#include "text/song_list_reader.h"
#include "text/write_report.h"

namespace {

using reelcalc::SearchRequest;
using reelcalc::SongList;
using reelcalc::Subset;
using reelcalc::TimeValue;
using Question = SearchRequest::Question;

// Lists are cut to this many songs for the plain walk and the model, which
// visit every subset, and to fewer for two sides, where the model visits
// 3^n assignments.
constexpr int kMaxWalkedSongs = 12;
constexpr int kMaxWalkedSongsTwoSides = 8;
// Keeps every run short when many subsets qualify.
constexpr std::int64_t kMaxStopCount = 200;
// Times the gap and two sides are tried with: totals stay exact, far from
// where sums saturate.
constexpr TimeValue kMaxModestTime = 1000000;
// The longest side, gaps included, that two-sided runs on short lists are
// compared for.
constexpr TimeValue kMaxTwoSidedTable = 2 * 3600;

constexpr char kInputName[] = "SONGS.TXT";
constexpr char kOutputName[] = "OUT.TXT";

struct RunBytes {
  std::string console;
  std::string report;  // empty when the report went to the console
};

RunBytes run(const SongList& list, bool short_format, bool to_file, reelcalc::SearchMethod method,
             const SearchRequest& request = SearchRequest()) {
  reelcalc::RunSettings settings;
  settings.short_format = short_format;
  settings.input_file = kInputName;
  settings.output_file = kOutputName;
  settings.method = method;
  settings.request = request;
  reelcalc::Output console;
  reelcalc::Output report;
  reelcalc::write_report(list, settings, console, to_file ? report : console);
  return {console.text(), report.text()};
}

bool times_within(const SongList& list, TimeValue lo, TimeValue hi) {
  for (int k = 1; k <= list.number_of_songs; ++k) {
    TimeValue t = list.All_Songs[k].SecondsDuration;
    if (t < lo || t > hi) return false;
  }
  return true;
}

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

  bool take(reelcalc::Subset subset, const int* songs, int count, int unchanged,
            reelcalc::TimeValue RunTime) override {
    FUZZ_CHECK(subset >= 1 && subset <= reelcalc::all_songs_subset(list_.number_of_songs));
    FUZZ_CHECK(unchanged >= 0 && unchanged <= count &&
               static_cast<std::size_t>(unchanged) <= last_tape_.size());
    FUZZ_CHECK(std::equal(songs, songs + unchanged, last_tape_.begin()));
    last_tape_.assign(songs, songs + count);
    FUZZ_CHECK(taken_ == 0 || subset < last_);
    last_ = subset;
    int record = 0;
    int stars = 0;
    reelcalc::TimeValue total = 0;
    for (int y = list_.number_of_songs; y >= 1; --y) {
      if ((subset >> (y - 1) & 1) == 0) continue;
      FUZZ_CHECK(record < count && songs[record] == y);
      ++record;
      total = reelcalc::add_saturated(total, list_.All_Songs[y].SecondsDuration);
      FUZZ_CHECK(total <= list_.MaxTime);
      stars += list_.All_Songs[y].starred();
    }
    FUZZ_CHECK(record == count);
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

// A block of a short-form report read back: the subset (or side A) and
// side B.
struct ReadBlock {
  Subset a = 0;
  Subset b = 0;
};

// Reads the song numbers after "Song sequence: " at `at`, up to a line end
// or the end of the text.
Subset read_sequence(const std::string& text, std::size_t at) {
  static const std::string kLead = "Song sequence: ";
  FUZZ_CHECK(text.compare(at, kLead.size(), kLead) == 0);
  Subset songs = 0;
  int song = 0;
  for (std::size_t i = at + kLead.size(); i < text.size() && text[i] != '\n'; ++i) {
    if (text[i] == ' ') {
      FUZZ_CHECK(song >= 1 && song <= reelcalc::kMaxSongs);
      songs |= Subset{1} << (song - 1);
      song = 0;
    } else {
      FUZZ_CHECK(text[i] >= '0' && text[i] <= '9');
      song = song * 10 + (text[i] - '0');
    }
  }
  return songs;
}

// The blocks of a short-form report whose titles hold no report text.
// Each block must read back as the model writes it.
std::vector<ReadBlock> read_blocks(const SongList& list, const SearchRequest& request,
                                   const std::string& report) {
  static const std::string kRule = "\n------------------------------\n";
  std::vector<ReadBlock> blocks;
  std::size_t at = report.find(kRule);
  std::string rebuilt = report.substr(0, at);
  while (at != std::string::npos) {
    std::size_t next = report.find(kRule, at + 1);
    std::string text = report.substr(at, next == std::string::npos ? next : next - at);
    ReadBlock block;
    std::size_t first = text.find("Song sequence: ");
    FUZZ_CHECK(first != std::string::npos);
    block.a = read_sequence(text, first);
    if (request.sides) {
      std::size_t second = text.find("Song sequence: ", first + 1);
      FUZZ_CHECK(second != std::string::npos);
      block.b = read_sequence(text, second);
    }
    reelcalc::reference_detail::Found found;
    found.a = block.a;
    found.b = block.b;
    found.total_a = reelcalc::reference_detail::side_total(list, block.a, request.gap);
    found.total_b = reelcalc::reference_detail::side_total(list, block.b, request.gap);
    reelcalc::reference_detail::write_block(list, true, request.sides, found,
                                            static_cast<std::int64_t>(blocks.size()) + 1, rebuilt);
    blocks.push_back(block);
    at = next;
  }
  FUZZ_CHECK(rebuilt == report);
  return blocks;
}

bool in_window(const SongList& list, TimeValue total) {
  return total >= list.MinTime && total <= list.MaxTime;
}

bool holds_every_star(const SongList& list, Subset songs) {
  for (int k = 1; k <= list.number_of_songs; ++k) {
    if (list.All_Songs[k].starred() && (songs >> (k - 1) & 1) == 0) return false;
  }
  return true;
}

// Whether the walk over two sides meets plan p before plan q: at the
// highest song where they differ, side A comes before side B, and side B
// before off the tape.
bool walked_before(int songs, const ReadBlock& p, const ReadBlock& q) {
  auto place = [](const ReadBlock& plan, int y) {
    if (plan.a >> (y - 1) & 1) return 0;
    if (plan.b >> (y - 1) & 1) return 1;
    return 2;
  };
  for (int y = songs; y >= 1; --y) {
    if (place(p, y) != place(q, y)) return place(p, y) < place(q, y);
  }
  return false;
}

// The properties of a long list's run that need no walk over every subset:
// each block qualifies, and the blocks come in the order of the question.
void check_long_run(const SongList& list, const SearchRequest& request) {
  RunBytes bytes = run(list, true, true, reelcalc::SearchMethod::kFast, request);
  const std::string& report = bytes.report;
  if (request.question == Question::kCount) {
    // A count the listing can show is the number of blocks it shows.
    static const std::string kLead = "\nCombinations within the window: ";
    std::size_t at = report.rfind(kLead);
    FUZZ_CHECK(at != std::string::npos && report.back() == '\n');
    std::string digits = report.substr(at + kLead.size(), report.size() - at - kLead.size() - 1);
    FUZZ_CHECK(!digits.empty() && digits.size() <= 48);
    if (digits.size() > 3 || std::stoi(digits) > kMaxStopCount) return;
    SongList unstopped = list;
    unstopped.stop_after_combo = 0;
    SearchRequest listing = request;
    listing.question = Question::kList;
    RunBytes listed = run(unstopped, true, true, reelcalc::SearchMethod::kFast, listing);
    FUZZ_CHECK(read_blocks(list, listing, listed.report).size() ==
               static_cast<std::size_t>(std::stoi(digits)));
    return;
  }
  std::vector<ReadBlock> blocks = read_blocks(list, request, report);
  std::int64_t most = list.stop_after_combo;
  if (request.question == Question::kBest) most = std::min(most, request.best);
  FUZZ_CHECK(static_cast<std::int64_t>(blocks.size()) <= most);
  const TimeValue gap = request.gap;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const ReadBlock& block = blocks[i];
    TimeValue total_a = reelcalc::reference_detail::side_total(list, block.a, gap);
    FUZZ_CHECK(block.a != 0 && in_window(list, total_a));
    if (!request.sides) {
      FUZZ_CHECK(holds_every_star(list, block.a));
      if (i == 0) continue;
      const ReadBlock& last = blocks[i - 1];
      TimeValue last_total = reelcalc::reference_detail::side_total(list, last.a, gap);
      if (request.question == Question::kBest) {
        // Best fits never grow; equal totals keep the listing's order.
        FUZZ_CHECK(total_a < last_total || (total_a == last_total && block.a < last.a));
      } else {
        FUZZ_CHECK(block.a < last.a);
      }
      continue;
    }
    TimeValue total_b = reelcalc::reference_detail::side_total(list, block.b, gap);
    FUZZ_CHECK(block.b != 0 && in_window(list, total_b));
    FUZZ_CHECK((block.a & block.b) == 0);
    FUZZ_CHECK(holds_every_star(list, block.a | block.b));
    int highest = list.number_of_songs;
    while (((block.a | block.b) >> (highest - 1) & 1) == 0) --highest;
    FUZZ_CHECK(block.a >> (highest - 1) & 1);
    if (i == 0) continue;
    const ReadBlock& last = blocks[i - 1];
    bool walk_order = walked_before(list.number_of_songs, last, block);
    if (request.question == Question::kBest) {
      TimeValue last_a = reelcalc::reference_detail::side_total(list, last.a, gap);
      TimeValue last_b = reelcalc::reference_detail::side_total(list, last.b, gap);
      TimeValue sum = total_a + total_b, last_sum = last_a + last_b;
      TimeValue apart = total_a > total_b ? total_a - total_b : total_b - total_a;
      TimeValue last_apart = last_a > last_b ? last_a - last_b : last_b - last_a;
      FUZZ_CHECK(sum < last_sum ||
                 (sum == last_sum && (apart > last_apart || (apart == last_apart && walk_order))));
    } else {
      FUZZ_CHECK(walk_order);
    }
  }
}

void cut_to(SongList& list, int songs) {
  list.All_Songs.resize(songs + 1);
  list.number_of_songs = songs;
  list.number_of_stars = 0;
  for (int k = 1; k <= songs; ++k) list.number_of_stars += list.All_Songs[k].starred();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const bool short_format = flags & 1;
  const bool to_file = flags & 2;
  std::size_t used = 1;
  SearchRequest request;
  const int question = flags >> 2 & 3;
  if (question == 1) request.question = Question::kBest;
  if (question == 2) request.question = Question::kCount;
  request.sides = flags & 16;
  if (flags & 32) {
    if (used >= size) return 0;
    request.gap_given = true;
    request.gap = flags & 128 ? std::min(data[used] * 15, 3600) : data[used];
    ++used;
  }
  if (request.question == Question::kBest) {
    if (used >= size) return 0;
    request.best = flags & 64 ? std::numeric_limits<std::int64_t>::max() : data[used] + 1;
    ++used;
  }
  std::istringstream in(std::string(reinterpret_cast<const char*>(data + used), size - used));
  SongList list;
  if (reelcalc::read_song_list(in, list) != reelcalc::ReadStatus::kOk) return 0;
  if (list.stop_after_combo < 1 || list.stop_after_combo > kMaxStopCount) {
    list.stop_after_combo = kMaxStopCount;
  }
  // Two sides take no negative time (the run refuses such lists); the gap
  // and two sides are tried where totals stay exact.
  if (request.sides && !times_within(list, 0, kMaxModestTime)) request.sides = false;
  if (request.gap_given && !times_within(list, -kMaxModestTime, kMaxModestTime)) {
    request.gap_given = false;
    request.gap = 0;
  }

  // On a long list only the fast search ends in time, and only where its
  // work is bounded by the stop count. Other long lists are compared with
  // the walk on their first songs only.
  if (list.number_of_songs > kMaxWalkedSongs && search_follows_report(list)) {
    run(list, short_format, to_file, reelcalc::SearchMethod::kFast);
    CheckingSink sink(list);
    reelcalc::search_combinations(list, sink);
  }
  // The same for the question asked, on plain titles so that the report
  // reads back. Two sides rest on tables that grow with the square of the
  // upper limit, the gap included: only short windows end in time.
  const int walked = request.sides ? kMaxWalkedSongsTwoSides : kMaxWalkedSongs;
  // A count is taken over a table of running totals up to about 72 hours;
  // past that it lists every combination, which a long list never ends.
  const bool long_run_is_fast =
      search_follows_report(list) &&
      (!request.sides || (list.MaxTime <= 1200 - request.gap && list.number_of_songs <= 40)) &&
      (request.question != Question::kCount || list.MaxTime <= 72 * 3600 - request.gap);
  if (list.number_of_songs > walked && long_run_is_fast) {
    SongList plain = list;
    for (int k = 1; k <= plain.number_of_songs; ++k) {
      plain.All_Songs[k].Title =
          (list.All_Songs[k].starred() ? "*" : "") + std::to_string(k) + "\n";
    }
    check_long_run(plain, request);
  }

  if (list.number_of_songs > kMaxWalkedSongs) cut_to(list, kMaxWalkedSongs);
  RunBytes walked_bytes = run(list, short_format, to_file, reelcalc::SearchMethod::kPlainWalk);
  const reelcalc::ReferenceRun listing = reelcalc::reference_run(
      list, short_format, to_file, kInputName, to_file ? kOutputName : "", SearchRequest());
  FUZZ_CHECK(walked_bytes.console == listing.console);
  FUZZ_CHECK(walked_bytes.report == listing.report);

  RunBytes fast = run(list, short_format, to_file, reelcalc::SearchMethod::kFast);
  FUZZ_CHECK(fast.console == walked_bytes.console);
  FUZZ_CHECK(fast.report == walked_bytes.report);

  // Every question against the model.
  if (request.sides && list.number_of_songs > kMaxWalkedSongsTwoSides) {
    cut_to(list, kMaxWalkedSongsTwoSides);
  }
  // The tables of two sides grow with the square of the longest side a
  // plan can have: past a few hours one run takes seconds under the
  // sanitizers, so such lists are compared for one side only.
  if (request.sides) {
    TimeValue all = 0;
    for (int k = 1; k <= list.number_of_songs; ++k) all += list.All_Songs[k].SecondsDuration;
    if (std::min(all, list.MaxTime) + request.gap > kMaxTwoSidedTable) request.sides = false;
  }
  reelcalc::ReferenceRun model = reelcalc::reference_run(list, short_format, to_file, kInputName,
                                                         to_file ? kOutputName : "", request);
  RunBytes asked = run(list, short_format, to_file, reelcalc::SearchMethod::kFast, request);
  FUZZ_CHECK(asked.console == model.console);
  FUZZ_CHECK(asked.report == model.report);
  return 0;
}
