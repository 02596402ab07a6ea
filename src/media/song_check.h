// Whether a decoded song is whole: what the decoder gave, beside what the
// file's headers state and what the playlist lists, as plain counts, so
// that reelcalc-render and the page refuse a damaged song by the same rule
// before it reaches the tape.
#pragma once

#include <cstdint>
#include <string>

namespace reelcalc {

struct SongCounts {
  std::int64_t rate = 0;     // the source's samples a second
  std::int64_t decoded = 0;  // the samples the decoder gave for the song (its span)
  // The samples the file's headers state that span plays, or -1 where they
  // state none.
  std::int64_t stated = -1;
  // The seconds the playlist lists it for, rounded up from its length when
  // it was listed; 0 for none.
  std::int64_t listed_seconds = 0;
  // The packets or frames the decoder found damaged and could not decode.
  std::int64_t errors = 0;
};

// Why the song must not be recorded ("" when it decoded whole): it gave no
// samples, fewer than its headers state, more than a second less than it is
// listed for (its listed time is its length rounded up to the second), or
// its decoder found damage on the way.
std::string song_damage(const SongCounts& counts);

}  // namespace reelcalc
