// The playlist of one side of a plan: an M3U8 file that names the songs'
// audio files in the side's order, with the times along the side in its
// comments, for recording the side from a player.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/time_value.h"

namespace reelcalc {

struct PlaylistSong {
  std::string title;      // as the list gives it, without its line end and its '*'
  TimeValue seconds = 0;  // the song's time in the list
  std::string location;   // the line that names its file (see playlist_location)
  // A CUE track plays only the part of its file from start_frames to
  // end_frames (1/75 s each).
  bool is_track = false;
  std::int64_t start_frames = 0;
  std::int64_t end_frames = 0;
  // How long the song plays, in milliseconds, where its source records it
  // (0: not known, its time in the list stands for it).
  std::int64_t length_ms = 0;
};

struct SidePlaylist {
  std::string name;                 // "Combination 1" or "Combination 1, side A"
  TimeValue gap = 0;                // the pause between two songs
  TimeValue MaxTime = 0;            // the longest total the side may hold
  std::vector<PlaylistSong> songs;  // in the side's order
};

// The file of block k's playlist: "PREFIX-k.m3u8" for one side (side 0),
// "PREFIX-k-A.m3u8" for side 'A' of a plan.
std::string playlist_file_name(std::string_view prefix, std::int64_t block, char side);

// The name the playlist of block k gives itself: "Combination 3", with a
// side ('A' or 'B') "Combination 3, side A".
std::string playlist_name(std::int64_t block, char side);

// The line of a playlist that names the file at `relative` (its path from
// the playlist's folder), whose absolute path is `absolute`: the relative
// path itself, with "./" before it where it would read as a comment, a URL,
// a byte-order mark or with blanks cut; or a file:// URL of the absolute path, percent-
// encoded, for a name that a line cannot hold as it is (a control
// character, bytes that are not UTF-8, a blank at the end).
std::string playlist_location(std::string_view relative, std::string_view absolute);

// The same line where only the relative path is known (the page, which sees
// no absolute paths): a name the line cannot hold is percent-encoded as a
// relative URL instead.
std::string relative_playlist_location(std::string_view relative);

// Where each song starts along the side, to the second it starts in: the
// songs before it and the pauses between them, each song as long as its
// recorded length where it has one, else its time in the list. After a
// song listed at 0:03 that plays 2.5 s, the next starts at 0:02, as it
// plays.
std::vector<TimeValue> song_start_seconds(const SidePlaylist& side);

// The playlist text:
//   #EXTM3U
//   # NAME: N songs, TOTAL of MAX, UNUSED unused      the side's total with
//   # G between two songs                             its pauses (with a gap)
// then for each song
//   # starts at M:SS                                  along the side (see
//                                                     song_start_seconds)
//   # plays its file from M:SS.mmm to M:SS.mmm        (a CUE track)
//   #EXTVLCOPT:start-time=S.mmm                       (a CUE track, seconds)
//   #EXTVLCOPT:stop-time=S.mmm                        (a CUE track, seconds)
//   #EXTINF:SECONDS,TITLE
//   LOCATION
std::string side_playlist_text(const SidePlaylist& side);

}  // namespace reelcalc
