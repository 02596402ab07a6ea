// The benchmark song lists of bench/lists, read as the program reads them.
#pragma once

#include <fstream>
#include <string>

#include "text/song_list_reader.h"

namespace reelcalc_bench {

// The list bench/lists/NAME.txt; number_of_songs is -1 when it cannot be read.
inline reelcalc::SongList load(const std::string& name) {
  std::ifstream in(std::string(REELCALC_BENCH_LISTS) + "/" + name + ".txt", std::ios::binary);
  reelcalc::SongList list;
  if (!in || reelcalc::read_song_list(in, list) != reelcalc::ReadStatus::kOk) {
    list.number_of_songs = -1;
  }
  return list;
}

}  // namespace reelcalc_bench
