// What reelcalc-list and the page write: song titles and times as the song
// list holds them, the time window of a tape side, and the whole list text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reelcalc {

// The whole seconds a song of length_ms milliseconds needs on tape: rounded
// up, since a song needs all of its tape. 2001 ms is 3 s.
std::int64_t seconds_rounded_up(std::int64_t length_ms);

// The same for a length of `frames` samples at `rate` a second (rate > 0).
std::int64_t seconds_rounded_up(std::int64_t frames, std::int64_t rate);

// The file's name without its folder and its extension: "a/b/Song.flac" is
// "Song". A name whose only dot starts it keeps that dot (".flac").
std::string file_stem(std::string_view path);

// A song's title line: "ARTIST - TITLE" when both tags are there, TITLE
// alone when there is no artist, else `fallback` (the file's name, say).
// Tags count as absent when they hold only blanks. Control characters
// (C0, DEL and C1, as controls_blanked in text/printable.h) become blanks;
// a title that would start with '*' gets one
// leading blank, so that it marks nothing; the result is never empty.
std::string song_title(std::string_view artist, std::string_view title, std::string_view fallback);

// The time window of the list's lines 2 and 3, with the note that follows
// the upper limit ("side of a C90", or "" for none).
struct Window {
  std::int64_t min_seconds = 0;
  std::int64_t max_seconds = 0;
  std::string note;
};

// The window of one side of a cassette named like "C90" (any case): "C"
// and a whole number of minutes from 2 to 9999. The longest total is half
// the tape, the shortest one minute less. False for any other name.
bool tape_window(std::string_view name, Window* window);

// Reads a limit given on the command line: minutes, a colon or a full
// stop, and exactly two digits of seconds below 60 ("45:30", "0.59").
// False for anything else, such as "4:5", which the list would read as 4:50.
bool read_limit_time(std::string_view text, std::int64_t* seconds);

struct ListSong {
  std::string title;  // as song_title gives it
  std::int64_t seconds = 0;
  bool required = false;  // written with a leading '*'
};

// The song list text: the stop count, the two limits (the note after the
// upper one, after a blank), then each song's title and time, one a line.
std::string song_list_text(std::int64_t stop, const Window& window,
                           const std::vector<ListSong>& songs);

}  // namespace reelcalc
