// The cue sheet beside a rendered side: where each song starts in the
// side's file, so that a player shows the track marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace reelcalc {

struct CueMark {
  std::string title;
  std::int64_t start = 0;  // the song's first sample in the side
};

// The lead-in as a track's pregap (INDEX 00): from `start` to the track's
// own start; by default the first track's, from the side's start.
struct CuePregap {
  std::size_t track = 0;  // from 0
  std::int64_t start = 0;
};

// The CUE frame (1/75 s) a sample falls in: a mark never comes after the
// song's first sample.
std::int64_t cue_frame_of_sample(std::int64_t sample, std::int64_t rate);

// The sheet for the side's file `file_name` (its name alone, the sheet
// standing beside it), titled `side_name`, at rate samples a second:
//   TITLE "Combination 1, side A"
//   FILE "tape-1-A.flac" WAVE
//     TRACK 01 AUDIO
//       PERFORMER "Low Tide"     where the title is "Artist - Title"
//       TITLE "Night Train"
//       INDEX 00 00:00:00        where a lead-in comes before the song
//       INDEX 01 00:02:00
// A double quote in a title or a name, which the sheet cannot hold, is
// written as a single one; control characters as blanks.
std::string side_cue_text(const std::string& file_name, const std::string& side_name,
                          const std::vector<CueMark>& marks, std::int64_t rate,
                          const CuePregap& pregap = CuePregap());

}  // namespace reelcalc
