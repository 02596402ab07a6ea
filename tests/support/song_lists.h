// Song lists built in memory, as the list reader would hand them over.
#pragma once

#include <string>
#include <vector>

#include "core/song_list.h"
#include "core/time_value.h"
#include "plain_numbers.h"

namespace reelcalc_test {

// The songs as given (each title with its line end; a leading '*' marks a
// required song) in the window MinTime..MaxTime, whose display texts are
// "M:SS". The stop count is 0.
inline reelcalc::SongList song_list(const std::vector<reelcalc::Song>& songs,
                                    reelcalc::TimeValue MinTime = 0,
                                    reelcalc::TimeValue MaxTime = 0) {
  reelcalc::SongList list;
  list.MinTime = MinTime;
  list.MaxTime = MaxTime;
  list.Min_Time = plain_minutes_and_seconds(MinTime);
  list.Max_Time = plain_minutes_and_seconds(MaxTime);
  for (const reelcalc::Song& song : songs) {
    list.All_Songs.push_back(song);
    list.number_of_stars += song.starred() ? 1 : 0;
  }
  list.number_of_songs = static_cast<int>(songs.size());
  return list;
}

// Songs titled "Song k", or "*Song k" when k (counted from 1) is among
// `stars`, with durations[k - 1] seconds each.
inline reelcalc::SongList numbered_list(const std::vector<reelcalc::TimeValue>& durations,
                                        reelcalc::TimeValue MinTime, reelcalc::TimeValue MaxTime,
                                        const std::vector<int>& stars = {}) {
  std::vector<reelcalc::Song> songs;
  for (std::size_t i = 0; i < durations.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    bool starred = false;
    for (int star : stars) starred = starred || star == k;
    songs.push_back({(starred ? "*Song " : "Song ") + std::to_string(k) + "\n", durations[i]});
  }
  return song_list(songs, MinTime, MaxTime);
}

// "MaxTime 100, songs 60 *0 120": the upper limit and the songs' times,
// each required one marked, for failure messages.
inline std::string describe_list(const reelcalc::SongList& list) {
  std::string text = "MaxTime " + std::to_string(list.MaxTime) + ", songs";
  for (int k = 1; k <= list.number_of_songs; ++k) {
    text += std::string(" ") + (list.All_Songs[k].starred() ? "*" : "") +
            std::to_string(list.All_Songs[k].SecondsDuration);
  }
  return text;
}

// The three-song list of three_songs.h, as read from kThreeSongs.
inline reelcalc::SongList three_song_list() {
  return song_list({{"Morning\n", 160}, {"Night Train\n", 195}, {"*Blue Moon\n", 210}}, 360, 420);
}

}  // namespace reelcalc_test
