// The lowest songs of a list of non-negative times, listed once: every
// choice among them that holds their stars, by total. The fast search
// takes the choices that fit from a range of that list instead of walking
// the lowest songs one by one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/time_value.h"

namespace reelcalc {

struct LeafChoices {
  static constexpr int kMostSongs = 10;
  static constexpr int kWords = (1 << kMostSongs) / 64;

  LeafChoices() = default;
  // For songs min(n, kMostSongs)..1 of duration[1..n] and starred[1..n];
  // totals past MaxTime are kept as MaxTime + 1.
  LeafChoices(const std::vector<TimeValue>& duration, const std::vector<bool>& starred,
              TimeValue MaxTime);

  // The first of the n ascending totals that is at least `least`.
  static std::size_t first_at_least(const TimeValue* totals, std::size_t n, TimeValue least) {
    const TimeValue* base = totals;
    while (n > 1) {
      const std::size_t half = n / 2;
      base = base[half - 1] < least ? base + half : base;
      n -= half;
    }
    return static_cast<std::size_t>(base - totals) + (n == 1 && *base < least ? 1 : 0);
  }

  int songs = -1;  // how many of the lowest songs; -1 when not built
  // For each choice (bit y-1: song y): its total, how many songs it holds,
  // and those songs from the highest down.
  std::vector<TimeValue> total;
  std::vector<std::uint8_t> count;
  std::vector<std::array<int, kMostSongs>> tape;
  // The choices that hold every star among the lowest songs, by ascending
  // total (equal totals in ascending choice), with their totals.
  std::vector<unsigned> sorted_choice;
  std::vector<TimeValue> sorted_total;
};

}  // namespace reelcalc
