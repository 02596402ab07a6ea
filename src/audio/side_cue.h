// The cue sheet beside a rendered side: where each song starts in the
// side's file, so that a player shows the track marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
// A double quote in a title, which the sheet cannot hold, is written as a
// single one; control characters as blanks. A side holds at most 99 songs
// (the playlist's reader refuses more), and file_name no double quote and
// no control character (cue_name_refusal in side_output.h), so that the
// sheet names its file as it is.
std::string side_cue_text(const std::string& file_name, const std::string& side_name,
                          const std::vector<CueMark>& marks, std::int64_t rate,
                          const CuePregap& pregap = CuePregap());

// The most bytes a sheet of side_cue_text's holds: 99 tracks of titles as
// long as a playlist line may be.
constexpr std::size_t kMostSideCueBytes = std::size_t{1} << 20;

// What a sheet as side_cue_text writes them holds: its TITLE, the name its
// FILE line gives, and its tracks' titles, as quoted (with a PERFORMER
// before them as "PERFORMER - TITLE").
struct SideCueFacts {
  std::string title, file;
  std::vector<std::string> track_titles;
};

// Whether text is a sheet as side_cue_text writes them, line for line
// (a TITLE, a FILE, then tracks numbered from 01, each with a TITLE, a
// PERFORMER before it or not, an INDEX 00 or not, and an INDEX 01), with
// what it holds in *facts.
bool read_side_cue(std::string_view text, SideCueFacts* facts);

}  // namespace reelcalc
