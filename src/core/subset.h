// A subset of the songs, as the report numbers it.
#pragma once

namespace reelcalc {

// A set of songs: bit k-1 stands for song k. 128 bits hold every subset of
// the largest list exactly.
using Subset = unsigned __int128;

// 2^number_of_songs - 1: the subset of all songs, and how many non-empty
// subsets there are.
inline Subset all_songs_subset(int number_of_songs) { return (Subset{1} << number_of_songs) - 1; }

}  // namespace reelcalc
