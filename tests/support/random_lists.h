// Random song lists for the tests that hold a search up against a plain
// walk: playing times of several kinds, required songs, and windows around
// totals the list really reaches. The same seed gives the same lists.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "core/request.h"
#include "core/song_list.h"
#include "core/time_value.h"

namespace reelcalc_test {

// The kinds of playing times a list is drawn from; each stresses another
// shortcut of the searches.
enum class Durations {
  kTape,        // 2:00 to 6:30, like real songs
  kSmall,       // 0 to 9 seconds: many equal totals, many zeros
  kSigned,      // -9 to 9 seconds: totals go down as well as up
  kModest,      // tape times, zeros, negatives (where the lists may have them) and a
                // few long pieces up to 10^6 seconds
  kWideWindow,  // multiples of 10^9: a window far wider than any table of totals
  kHuge,        // near the ends of the time range: sums saturate
  kMixed,       // tape times, negatives, zeros and times at both ends of the range
  kZeros,       // mostly zero-length songs
  kHugeUp,      // near the top of the time range, none negative: side totals saturate
  kLongSigned,  // up to 10^6 seconds either way, zeros among them: spans past any
                // table of totals
  kTapeAndDip,  // tape times, and now and then a song far below zero
  kWideSigned,  // multiples of 10^9 either way, zeros among them
};

// One generated case of write_report.
struct Generated {
  reelcalc::SongList list;
  reelcalc::SearchRequest request;
  bool short_format = false;
  bool to_file = false;
  std::string description;
};

class RandomLists {
 public:
  static constexpr reelcalc::TimeValue kTimeMax = std::numeric_limits<reelcalc::TimeValue>::max();
  static constexpr reelcalc::TimeValue kTimeMin = std::numeric_limits<reelcalc::TimeValue>::min();

  // negative_times: whether kModest may draw negative times (two sides take
  // none).
  explicit RandomLists(std::uint64_t seed, bool negative_times = true)
      : random_(seed), negative_times_(negative_times) {}

  std::int64_t pick(std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(random_);
  }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

  reelcalc::TimeValue duration(Durations kind) {
    switch (kind) {
      case Durations::kTape:
        return pick(120, 390);
      case Durations::kSmall:
        return pick(0, 9);
      case Durations::kSigned:
        return pick(-9, 9);
      case Durations::kModest:
        switch (pick(0, 4)) {
          case 0:
          case 1:
            return pick(120, 390);
          case 2:
            return 0;
          case 3:
            return negative_times_ ? pick(-400, 0) : pick(0, 60);
          default:
            return pick(0, 1000000);
        }
      case Durations::kWideWindow:
        return pick(0, 5) * 1000000007;
      case Durations::kHuge:
        switch (pick(0, 3)) {
          case 0:
            return kTimeMax - pick(0, 3);
          case 1:
            return kTimeMin + pick(0, 3);
          case 2:
            return pick(-3, 3) * (kTimeMax / 4);
          default:
            return pick(-5, 5);
        }
      case Durations::kMixed:
        switch (pick(0, 4)) {
          case 0:
            return pick(120, 390);
          case 1:
            return pick(-400, 0);
          case 2:
            return 0;
          case 3:
            return kTimeMax - pick(0, 1);
          default:
            return kTimeMin + pick(0, 1);
        }
      case Durations::kZeros:
        return chance(0.7) ? 0 : pick(1, 3);
      case Durations::kHugeUp:
        switch (pick(0, 3)) {
          case 0:
            return kTimeMax - pick(0, 2);
          case 1:
            return kTimeMax / 2 + pick(-2, 2);
          case 2:
            return kTimeMax / 3 + pick(-2, 2);
          default:
            return pick(0, 5);
        }
      case Durations::kLongSigned:
        return chance(0.2) ? 0 : pick(-1000000, 1000000);
      case Durations::kTapeAndDip:
        return chance(0.2) ? -pick(300000, 3000000) : pick(120, 390);
      case Durations::kWideSigned:
        return pick(-4, 5) * 1000000007;
    }
    return 0;
  }

  // Songs 1..n titled "Song k", each required ("*Song k") by star_chance,
  // with times of the kind. The last title may lack its line end, as when
  // a file ends early.
  void add_songs(reelcalc::SongList& list, int n, double star_chance, Durations kind) {
    list.number_of_songs = n;
    for (int k = 1; k <= n; ++k) {
      reelcalc::Song song;
      bool starred = chance(star_chance);
      song.Title = (starred ? "*Song " : "Song ") + std::to_string(k);
      if (k != n || chance(0.8)) song.Title += '\n';
      song.SecondsDuration = duration(kind);
      list.number_of_stars += starred ? 1 : 0;
      list.All_Songs.push_back(song);
    }
  }

  // The total of a random subset with a gap between its songs, added the
  // way the plain walk adds (highest song first, saturating): a value some
  // subset (or some side) really reaches.
  reelcalc::TimeValue some_total(const reelcalc::SongList& list, reelcalc::TimeValue gap = 0) {
    reelcalc::TimeValue total = 0;
    int songs = 0;
    for (int y = list.number_of_songs; y >= 1; --y) {
      if (!chance(0.5)) continue;
      if (songs++ > 0) total = reelcalc::add_saturated(total, gap);
      total = reelcalc::add_saturated(total, list.All_Songs[y].SecondsDuration);
    }
    return total;
  }

  // A window around such totals, with the display texts of its numbers.
  void choose_window(reelcalc::SongList& list, Durations kind, reelcalc::TimeValue gap = 0) {
    reelcalc::TimeValue a = nudge(some_total(list, gap), kind);
    reelcalc::TimeValue b = nudge(some_total(list, gap), kind);
    switch (pick(0, 7)) {
      case 0:  // a window that straddles many totals, or misses them all
      case 1:
      case 2:
        list.MinTime = std::min(a, b);
        list.MaxTime = std::max(a, b);
        break;
      case 3:  // a single second
        list.MinTime = list.MaxTime = some_total(list, gap);
        break;
      case 4:  // upside down: nothing may pass
        list.MinTime = std::max(a, b);
        list.MaxTime = std::min(a, b);
        if (list.MinTime == list.MaxTime) list.MinTime = reelcalc::add_saturated(list.MinTime, 1);
        break;
      case 5:  // open at the bottom
        list.MinTime = kTimeMin;
        list.MaxTime = a;
        break;
      case 6:  // open at the top: decoding never stops early
        list.MinTime = a;
        list.MaxTime = kTimeMax;
        break;
      default:  // everything
        list.MinTime = kTimeMin;
        list.MaxTime = kTimeMax;
        break;
    }
    list.Min_Time = std::to_string(list.MinTime);
    list.Max_Time = std::to_string(list.MaxTime);
  }

  // The window, the stop count, the form, where the report goes and the
  // songs of a case, for failure messages.
  static std::string describe(const Generated& g) {
    const reelcalc::SongList& list = g.list;
    std::string text =
        "window " + std::to_string(list.MinTime) + ".." + std::to_string(list.MaxTime) + ", stop " +
        std::to_string(list.stop_after_combo) + (g.short_format ? ", short" : ", long") +
        (g.to_file ? ", file" : ", console") + ", songs";
    for (int k = 1; k <= list.number_of_songs; ++k) {
      text += ' ';
      if (list.All_Songs[k].starred()) text += '*';
      text += std::to_string(list.All_Songs[k].SecondsDuration);
      if (list.All_Songs[k].Title.back() != '\n') text += "(no line end)";
    }
    return text;
  }

 private:
  reelcalc::TimeValue nudge(reelcalc::TimeValue value, Durations kind) {
    std::int64_t step = kind == Durations::kTape || kind == Durations::kModest ? 60 : 3;
    if (kind == Durations::kLongSigned || kind == Durations::kTapeAndDip) step = 100000;
    if (kind == Durations::kWideWindow || kind == Durations::kWideSigned) step = 2000000000;
    return reelcalc::add_saturated(value, pick(-step, step));
  }

  std::mt19937_64 random_;
  bool negative_times_;
};

}  // namespace reelcalc_test
