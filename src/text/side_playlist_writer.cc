#include "text/side_playlist_writer.h"

#include <cstddef>

#include "text/decimal.h"
#include "text/printable.h"
#include "text/song_sources.h"
#include "text/time_values.h"

namespace reelcalc {
namespace {

// A place in a file, to the nearest millisecond.
std::int64_t frames_to_ms(std::int64_t frames) {
  return (frames * 1000 + kCueFramesPerSecond / 2) / kCueFramesPerSecond;
}

// ".mmm" of ms.
void append_ms_part(std::string& text, std::int64_t ms) {
  const std::int64_t part = ms % 1000;
  text += '.';
  text += static_cast<char>('0' + part / 100);
  text += static_cast<char>('0' + part / 10 % 10);
  text += static_cast<char>('0' + part % 10);
}

// A place in a file as people read it: "1:35.533".
std::string frames_text(std::int64_t frames) {
  const std::int64_t ms = frames_to_ms(frames);
  std::string text = format_total_time(ms / 1000);
  append_ms_part(text, ms);
  return text;
}

// The same place in seconds, as players read a start or stop time: "95.533".
std::string seconds_text(std::int64_t frames) {
  const std::int64_t ms = frames_to_ms(frames);
  std::string text;
  append_decimal(text, ms / 1000);
  append_ms_part(text, ms);
  return text;
}

// True when a URL scheme ("http:", "c:") would come before the first '/'.
bool reads_as_scheme(std::string_view path) {
  const std::size_t colon = path.find(':');
  return colon != std::string_view::npos && colon < path.find('/');
}

}  // namespace

std::string playlist_name(std::int64_t block, char side) {
  std::string name = "Combination ";
  append_decimal(name, block);
  if (side == 'A' || side == 'B') {
    name += ", side ";
    name += side;
  }
  return name;
}

std::string playlist_file_name(std::string_view prefix, std::int64_t block, char side) {
  std::string name(prefix);
  name += '-';
  append_decimal(name, block);
  if (side != 0) {
    name += '-';
    name += side;
  }
  name += ".m3u8";
  return name;
}

namespace {

// Players split lines at any control character, skip lines of '#', cut
// blanks around an entry and expect UTF-8; what the escapes would change
// cannot stand as it is.
bool line_holds(std::string_view relative) {
  return !relative.empty() && printable_for_terminal(relative) == relative &&
         relative.back() != ' ';
}

// relative as the line names it, for a path the line can hold.
std::string whole_location(std::string_view relative) {
  // A byte-order mark opening the file would be dropped with it.
  if (relative[0] == '#' || relative[0] == ' ' || relative.substr(0, 3) == "\xEF\xBB\xBF" ||
      reads_as_scheme(relative)) {
    return "./" + std::string(relative);
  }
  return std::string(relative);
}

}  // namespace

std::string playlist_location(std::string_view relative, std::string_view absolute) {
  if (!line_holds(relative)) return "file://" + percent_encoded(absolute);
  return whole_location(relative);
}

std::string relative_playlist_location(std::string_view relative) {
  if (!line_holds(relative)) return percent_encoded(relative);
  return whole_location(relative);
}

std::vector<TimeValue> song_start_seconds(const SidePlaylist& side) {
  std::vector<TimeValue> starts;
  TimeValue start = 0;
  // What the recorded lengths of the songs so far add to their times in
  // the list, in milliseconds (negative where they play shorter).
  std::int64_t shift_ms = 0;
  // Lengths are at most 12 digits of milliseconds; times past that are
  // left to their list times, so that the shift cannot overflow.
  constexpr TimeValue kMostLengthSeconds = 1000000000;
  for (std::size_t i = 0; i < side.songs.size(); ++i) {
    const PlaylistSong& song = side.songs[i];
    if (i > 0) start = add_saturated(start, side.gap);
    const std::int64_t whole = shift_ms >= 0 ? shift_ms / 1000 : -((-shift_ms + 999) / 1000);
    starts.push_back(add_saturated(start, whole));
    start = add_saturated(start, song.seconds);
    if (song.length_ms > 0 && song.length_ms < kMostLengthSeconds * 1000 && song.seconds >= 0 &&
        song.seconds < kMostLengthSeconds) {
      shift_ms += song.length_ms - song.seconds * 1000;
    }
  }
  return starts;
}

std::string side_playlist_text(const SidePlaylist& side) {
  TimeValue total = 0;
  for (std::size_t i = 0; i < side.songs.size(); ++i) {
    if (i > 0) total = add_saturated(total, side.gap);
    total = add_saturated(total, side.songs[i].seconds);
  }
  std::string text = "#EXTM3U\n# ";
  text += side.name;
  text += ": ";
  append_decimal(text, static_cast<std::int64_t>(side.songs.size()));
  text += side.songs.size() == 1 ? " song, " : " songs, ";
  append_total_time(text, total);
  text += " of ";
  append_total_time(text, side.MaxTime);
  text += ", ";
  append_total_time(text, side.MaxTime - total);
  text += " unused\n";
  if (side.gap != 0) {
    text += "# ";
    append_total_time(text, side.gap);
    text += " between two songs\n";
  }
  const std::vector<TimeValue> starts = song_start_seconds(side);
  for (std::size_t i = 0; i < side.songs.size(); ++i) {
    const PlaylistSong& song = side.songs[i];
    text += "# starts at ";
    append_total_time(text, starts[i]);
    text += '\n';
    if (song.is_track) {
      text += "# plays its file from ";
      text += frames_text(song.start_frames);
      text += " to ";
      text += frames_text(song.end_frames);
      text += '\n';
      // The comment is for people; players that take options from the
      // playlist play only the track's part of the file. A last track's
      // stop time too: the block cannot tell it from a track whose
      // successors were taken out of the list, and a stop at or past the
      // file's end only ends it there.
      text += "#EXTVLCOPT:start-time=";
      text += seconds_text(song.start_frames);
      text += "\n#EXTVLCOPT:stop-time=";
      text += seconds_text(song.end_frames);
      text += '\n';
    }
    text += "#EXTINF:";
    append_decimal(text, song.seconds);
    text += ',';
    text += song.title;
    text += '\n';
    text += song.location;
    text += '\n';
  }
  return text;
}

}  // namespace reelcalc
