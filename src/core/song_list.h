// The song list every question of the planning core reads: the songs and
// the window, as the list's text gave them.
#pragma once

#include <string>
#include <vector>

#include "core/time_value.h"

namespace reelcalc {

// The most songs a list may hold.
constexpr int kMaxSongs = 99;

struct Song {
  std::string Title;  // the title line as read, with a leading '*' and its line end
  TimeValue SecondsDuration = 0;

  // A title that begins with '*' marks a song every combination must hold.
  bool starred() const { return !Title.empty() && Title[0] == '*'; }
};

struct SongList {
  std::int64_t stop_after_combo = 0;  // 0: report every combination
  std::string Min_Time;               // display texts of the limits
  std::string Max_Time;
  TimeValue MinTime = 0;  // the window, both ends included
  TimeValue MaxTime = 0;
  int number_of_songs = 0;
  int number_of_stars = 0;
  // Song k is All_Songs[k]; All_Songs[0] is an unused placeholder, so the
  // table always has number_of_songs + 1 records.
  std::vector<Song> All_Songs = std::vector<Song>(1);
};

// Whether no song of the list has a negative playing time.
inline bool all_times_non_negative(const SongList& list) {
  for (int k = 1; k <= list.number_of_songs; ++k) {
    if (list.All_Songs[k].SecondsDuration < 0) return false;
  }
  return true;
}

}  // namespace reelcalc
