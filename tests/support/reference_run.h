// write_report written the plain way, for every question a run may
// ask: one side or two, the listing, the best fits or the count, with or
// without a gap between songs. Every subset (or, for two sides, every way of
// putting each song on side A, side B or neither) is tried, and the texts
// are built one field after another. Tests and the whole-run fuzz target
// compare the program's console and report bytes with these.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/listing.h"
#include "plain_numbers.h"
#include "text/report.h"
#include "text/song_list_reader.h"
#include "text/time_values.h"

namespace reelcalc {

// The bytes of one run of write_report.
struct ReferenceRun {
  std::string console;
  std::string report;  // empty when the report goes to the console
};

namespace reference_detail {

// One reported block. For one side only `a` and `total_a` are used.
struct Found {
  Subset a = 0;  // the subset (one side) or side A's subset
  Subset b = 0;  // side B's subset
  TimeValue total_a = 0;
  TimeValue total_b = 0;
};

using reelcalc_test::plain_decimal;
using reelcalc_test::plain_minutes_and_seconds;

inline bool has(Subset subset, int song) { return (subset >> (song - 1) & 1) != 0; }

// One side: decoded from the highest song down, each song after the first
// preceded by the gap; the subset fails as soon as the running total passes
// MaxTime. It qualifies in the window and with every starred song in.
inline bool one_side_qualifies(const SongList& list, Subset x, TimeValue gap, TimeValue& total) {
  total = 0;
  int songs = 0;
  int stars = 0;
  for (int y = list.number_of_songs; y >= 1; --y) {
    if (!has(x, y)) continue;
    if (songs > 0) total = add_saturated(total, gap);
    total = add_saturated(total, list.All_Songs[y].SecondsDuration);
    ++songs;
    stars += list.All_Songs[y].starred() ? 1 : 0;
    if (total > list.MaxTime) return false;
  }
  return total >= list.MinTime && total <= list.MaxTime && stars == list.number_of_stars;
}

// Whether a subset (one side) or a plan keeps the constraints: each range
// kept together wholly on one side or off, the pinned songs on their side,
// and with the order kept every song of A before every song of B.
inline bool keeps_constraints(const TapeConstraints& c, Subset a, Subset b) {
  for (const SongRange& r : c.together) {
    int on_a = 0, on_b = 0;
    for (int k = r.first; k <= r.last; ++k) {
      on_a += has(a, k) ? 1 : 0;
      on_b += has(b, k) ? 1 : 0;
    }
    const int size = r.last - r.first + 1;
    if (!((on_a == size && on_b == 0) || (on_b == size && on_a == 0) || on_a + on_b == 0)) {
      return false;
    }
  }
  for (const SongRange& r : c.side_a) {
    for (int k = r.first; k <= r.last; ++k) {
      if (!has(a, k)) return false;
    }
  }
  for (const SongRange& r : c.side_b) {
    for (int k = r.first; k <= r.last; ++k) {
      if (!has(b, k)) return false;
    }
  }
  if (c.in_order && b != 0) {
    int lowest_b = 1;
    while (!has(b, lowest_b)) ++lowest_b;
    if ((a >> (lowest_b - 1)) != 0) return false;  // a song of A at or past B's first
  }
  return true;
}

// "1-9, 10-14": the ranges as the report head names them.
inline std::string ranges_text(const std::vector<SongRange>& ranges) {
  std::string text;
  for (const SongRange& r : ranges) {
    if (!text.empty()) text += ", ";
    text += std::to_string(r.first);
    if (r.last != r.first) text += "-" + std::to_string(r.last);
  }
  return text;
}

// A side's songs and the gaps between them.
inline TimeValue side_total(const SongList& list, Subset side, TimeValue gap) {
  TimeValue total = 0;
  int songs = 0;
  for (int y = list.number_of_songs; y >= 1; --y) {
    if (!has(side, y)) continue;
    if (songs++ > 0) total = add_saturated(total, gap);
    total = add_saturated(total, list.All_Songs[y].SecondsDuration);
  }
  return total;
}

// Tries song y on side A, then on side B, then on neither, and so on down
// to song 1; each finished assignment that makes a plan is kept, in the
// order the walk meets it.
inline void walk_sides(const SongList& list, TimeValue gap, const TapeConstraints& c, int y,
                       Subset a, Subset b, std::vector<Found>& plans) {
  if (y == 0) {
    if (a == 0 || b == 0) return;
    if (!keeps_constraints(c, a, b)) return;
    // Side A holds the highest song of the plan: its mirror is the same plan,
    // unless the order or a pin tells the two apart.
    int highest = list.number_of_songs;
    while (!has(a | b, highest)) --highest;
    if (!c.sides_told_apart() && !has(a, highest)) return;
    for (int k = 1; k <= list.number_of_songs; ++k) {
      if (list.All_Songs[k].starred() && !has(a | b, k)) return;
    }
    TimeValue total_a = side_total(list, a, gap);
    TimeValue total_b = side_total(list, b, gap);
    auto in_window = [&](TimeValue t) { return t >= list.MinTime && t <= list.MaxTime; };
    if (in_window(total_a) && in_window(total_b)) plans.push_back({a, b, total_a, total_b});
    return;
  }
  Subset bit = Subset{1} << (y - 1);
  walk_sides(list, gap, c, y - 1, a | bit, b, plans);
  walk_sides(list, gap, c, y - 1, a, b | bit, plans);
  walk_sides(list, gap, c, y - 1, a, b, plans);
}

// The songs of a block, in ascending song number.
inline void write_songs(const SongList& list, bool short_format, Subset subset,
                        std::string& report) {
  if (short_format) report += "Song sequence: ";
  for (int k = 1; k <= list.number_of_songs; ++k) {
    if (!has(subset, k)) continue;
    if (short_format) {
      report += std::to_string(k) + " ";
    } else {
      report += "Song (" + std::to_string(k) + ") " + list.All_Songs[k].Title;
    }
  }
}

// One block: the combination (or the plan) with its running count.
inline void write_block(const SongList& list, bool short_format, bool sides, const Found& block,
                        std::int64_t combo, std::string& report) {
  report += "\n------------------------------\n";
  if (!sides) {
    report += "Total time of " + plain_minutes_and_seconds(block.total_a) +
              "\tPermutation: " + plain_decimal(block.a) +
              "\t  Combination: " + std::to_string(combo) + "\n";
    write_songs(list, short_format, block.a, report);
    return;
  }
  report += "Side A, total time of " + plain_minutes_and_seconds(block.total_a) +
            "\tPermutation: " + plain_decimal(block.a) +
            "\t  Combination: " + std::to_string(combo) + "\n";
  write_songs(list, short_format, block.a, report);
  if (report.back() != '\n') report += '\n';
  report += "Side B, total time of " + plain_minutes_and_seconds(block.total_b) +
            "\tPermutation: " + plain_decimal(block.b) + "\n";
  write_songs(list, short_format, block.b, report);
}

}  // namespace reference_detail

// The console and report bytes of write_report(list, short_format,
// input_file, output_file, console, report, ..., request), the report going
// to a file when to_file. The walk takes 2^n steps for one side and 3^n
// for two, so keep the lists short. Totals saturate as add_saturated does,
// which is exact for the small times that tests use with a gap or with two
// sides.
inline ReferenceRun reference_run(const SongList& list, bool short_format, bool to_file,
                                  std::string_view input_file, std::string_view output_file,
                                  const SearchRequest& request) {
  using reference_detail::Found;
  using Question = SearchRequest::Question;
  ReferenceRun run;
  std::string& console = run.console;
  std::string& report = to_file ? run.report : run.console;
  const int n = list.number_of_songs;
  const TimeValue gap = request.gap;

  if (list.number_of_stars != 0) {
    console += "The inputfile '" + std::string(input_file) +
               "' has at least one song marked with a '*'.\n";
    report += "Only those combinations with the following songs will be reported:\n";
    for (int k = 1; k <= n; ++k) {
      const std::string& title = list.All_Songs[k].Title;
      if (list.All_Songs[k].starred()) {
        report += "\t(" + std::to_string(k) + ")\t" + title.substr(1);
      }
    }
  }
  if (to_file) {
    console += "\nWriting valid combinations to the file: " + std::string(output_file) + "\n";
    report += "\nInput filename: " + std::string(input_file) + "\n";
    if (request.question != Question::kCount) console += "\nWriting combination:";
  }
  report += "\nMinimum time: " + list.Min_Time + "\nMaximum time: " + list.Max_Time + "\n";
  if (request.gap_given) {
    report += "Gap between songs: " + reference_detail::plain_minutes_and_seconds(gap) + "\n";
  }
  const TapeConstraints& c = request.constraints;
  if (c.in_order) report += "Order of the songs: as listed, side A then side B\n";
  if (!c.together.empty()) {
    report +=
        std::string(request.together_from_albums ? "Albums kept together: " : "Kept together: ") +
        reference_detail::ranges_text(c.together) + "\n";
  }
  if (!c.side_a.empty()) report += "On side A: " + reference_detail::ranges_text(c.side_a) + "\n";
  if (!c.side_b.empty()) report += "On side B: " + reference_detail::ranges_text(c.side_b) + "\n";

  // Everything that qualifies, in the listing's order, with no stop count.
  std::vector<Found> found;
  if (request.sides) {
    reference_detail::walk_sides(list, gap, c, n, 0, 0, found);
  } else {
    for (Subset x = (Subset{1} << n) - 1; x >= 1; --x) {
      TimeValue total = 0;
      if (reference_detail::one_side_qualifies(list, x, gap, total) &&
          reference_detail::keeps_constraints(c, x, 0)) {
        found.push_back({x, 0, total, 0});
      }
    }
  }

  if (request.question == Question::kCount) {
    report += "\nCombinations within the window: " + std::to_string(found.size()) + "\n";
    return run;
  }
  if (request.question == Question::kBest) {
    std::stable_sort(found.begin(), found.end(), [&](const Found& p, const Found& q) {
      if (!request.sides) return p.total_a > q.total_a;
      TimeValue p_sum = p.total_a + p.total_b, q_sum = q.total_a + q.total_b;
      if (p_sum != q_sum) return p_sum > q_sum;
      return std::llabs(p.total_a - p.total_b) < std::llabs(q.total_a - q.total_b);
    });
    if (request.best >= 0 && static_cast<std::uint64_t>(request.best) < found.size()) {
      found.resize(static_cast<std::size_t>(request.best));
    }
  }
  // The listing ends once the running count reaches the stop count; best
  // fits are cut the same way.
  if (list.stop_after_combo > 0 &&
      static_cast<std::uint64_t>(list.stop_after_combo) < found.size()) {
    found.resize(static_cast<std::size_t>(list.stop_after_combo));
  }

  std::int64_t combo = 0;
  for (const Found& block : found) {
    ++combo;
    if (to_file) console += " " + std::to_string(combo);
    reference_detail::write_block(list, short_format, request.sides, block, combo, report);
  }
  return run;
}

}  // namespace reelcalc
