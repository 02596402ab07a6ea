/*
 * Reads one side's M3U playlist into a SidePlaylist and turns song locations into file paths.
 * read_side_playlist splits the text and feeds SidePlaylistReader::line, which wants the header
 * first and then sorts each line into a song tag, another comment or a song. Tags collect in
 * pending_ until the next song line takes and clears them. The window line has to come before the
 * first song, and finish holds its count against the songs read. The first failure sticks: line
 * and finish return false from then on. playlist_entry_path keeps no state and works on a single
 * location.
 */
#include "text/side_playlist_reader.h"

#include <cstddef>
#include <limits>

#include "text/decimal.h"
#include "text/song_sources.h"

namespace reelcalc {
namespace {

// Far beyond any tape (a year): the most a song, a pause or a window may
// last, so that no count of samples made from them overflows.
constexpr std::int64_t kMostSeconds = std::int64_t{366} * 24 * 3600;

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Reads the whole of text as digits; false for none or too many.
bool read_digits(std::string_view text, std::int64_t* value) {
  // Twelve digits keep the value below 10^12, so that minutes turned into milliseconds, under 6 *
  // 10^16, still fit 64 bits.
  if (text.empty() || text.size() > 12) return false;
  std::int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *value = n;
  return true;
}

// "M:SS" (with a '-' before it where the tape runs over), as
// format_total_time writes it, in seconds; up to 12 digits of minutes, so
// that the side's total reads however many songs it sums.
bool read_total(std::string_view text, std::int64_t* seconds) {
  // The sign is kept apart from the minutes: "-0:05" has zero minutes and must still give -5.
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t colon = text.find(':');
  std::int64_t minutes = 0, rest = 0;
  if (colon == std::string_view::npos || text.size() - colon != 3 ||
      !read_digits(text.substr(0, colon), &minutes) ||
      !read_digits(text.substr(colon + 1), &rest) || rest > 59)
    return false;
  *seconds = (negative ? -1 : 1) * (minutes * 60 + rest);
  return true;
}

// "M:SS.mmm" in milliseconds.
bool read_place(std::string_view text, std::int64_t* ms) {
  const std::size_t dot = text.rfind('.');
  std::int64_t seconds = 0, part = 0;
  // Exactly three decimals are required, so they count as milliseconds unscaled: "1:02.345" gives
  // 62 * 1000 + 345 = 62345.
  if (dot == std::string_view::npos || text.size() - dot != 4 ||
      !read_total(text.substr(0, dot), &seconds) || seconds < 0 ||
      !read_digits(text.substr(dot + 1), &part))
    return false;
  *ms = seconds * 1000 + part;
  return true;
}

// Seconds with up to three decimals ("12", "95.533"), in milliseconds.
bool read_seconds(std::string_view text, std::int64_t* ms) {
  const std::size_t dot = text.find('.');
  std::int64_t whole = 0, part = 0;
  if (!read_digits(text.substr(0, dot), &whole) || whole > kMostSeconds) return false;
  if (dot != std::string_view::npos) {
    std::string_view decimals = text.substr(dot + 1);
    if (decimals.empty() || decimals.size() > 3 || !read_digits(decimals, &part)) return false;
    // Missing decimals are filled up with zeros: "95.5" reads part as 5, scales it to 500 and
    // gives 95500.
    for (std::size_t i = decimals.size(); i < 3; ++i) part *= 10;
  }
  *ms = whole * 1000 + part;
  return true;
}

// Rounds half a frame up, for times that are not negative. At a cue sheet's 75 frames a second,
// 95533 ms is 7164.975 frames and gives 7165.
std::int64_t nearest_frame(std::int64_t ms) { return (ms * kCueFramesPerSecond + 500) / 1000; }

// "NAME: N songs, TOTAL of MAX, UNUSED unused"
bool read_window_line(std::string_view text, SidePlaylist* side, std::int64_t* count) {
  // The last ": " ends the name, so a name may hold one itself; the colons in the times after it
  // are followed by a digit.
  const std::size_t colon = text.rfind(": ");
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view rest = text.substr(colon + 2);
  const std::size_t blank = rest.find(' ');
  if (blank == std::string_view::npos || !read_digits(rest.substr(0, blank), count)) return false;
  rest.remove_prefix(blank + 1);
  const std::string_view songs = *count == 1 ? "song, " : "songs, ";
  // The length test keeps one blank from serving both as the end of "songs, " and as the start of
  // " unused".
  if (rest.size() < songs.size() + 7 || !starts_with(rest, songs) || !ends_with(rest, " unused"))
    return false;
  rest.remove_prefix(songs.size());
  rest.remove_suffix(7);
  const std::size_t of = rest.find(" of ");
  const std::size_t comma = rest.find(", ");
  std::int64_t total = 0, max = 0, unused = 0;
  // Once comma is known to follow of, it lies past all four bytes of " of ", so comma - of - 4
  // cannot wrap. The total and the unused time only have to read; the maximum alone is kept.
  if (of == std::string_view::npos || comma == std::string_view::npos || comma < of ||
      !read_total(rest.substr(0, of), &total) ||
      !read_total(rest.substr(of + 4, comma - of - 4), &max) || max < 0 || max > kMostSeconds ||
      !read_total(rest.substr(comma + 2), &unused))
    return false;
  side->name = std::string(text.substr(0, colon));
  side->MaxTime = max;
  return true;
}

std::string line_error(int line, const std::string& what) {
  std::string text = "line ";
  append_decimal(text, static_cast<std::int64_t>(line));
  return text + ": " + what;
}

}  // namespace

SidePlaylistReader::SidePlaylistReader() = default;

// Puts the current line's number before the message and returns false, so that a caller can fail
// and return in one statement.
bool SidePlaylistReader::fail(const std::string& what) {
  error_ = line_error(line_number_, what);
  failed_ = true;
  return false;
}

bool SidePlaylistReader::line(std::string_view line) {
  if (failed_) return false;
  // Counted before any check, blank lines included, so that messages number lines from 1 as an
  // editor does.
  ++line_number_;
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line_number_ == 1) {
    if (starts_with(line, "\xEF\xBB\xBF")) line.remove_prefix(3);
    if (line != "#EXTM3U") return fail("not a playlist: it does not start with #EXTM3U");
    return true;
  }
  if (line.empty()) return true;
  bool tag = false;
  // Tags are tried before other comments: "# plays its file from " also starts with '#', and
  // side_comment would pass it over and lose the span. A false return means a tag that does not
  // read; whether the line was a tag comes back in `tag`.
  if (!song_tag(line, &tag)) return false;
  if (tag) return true;
  if (line[0] == '#') return side_comment(line);
  return song(line);
}

// The tags that tell of the next song: #EXTINF, the player's start and
// stop times, and the comment on the part of its file it plays.
bool SidePlaylistReader::song_tag(std::string_view line, bool* tag) {
  std::int64_t value = 0, other = 0;
  *tag = true;
  if (starts_with(line, "#EXTINF:")) {
    // Only the first comma separates, so a title keeps its own commas. The time must be plain
    // digits: "-1" or "95.5" is refused.
    std::string_view rest = line.substr(8);
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos || !read_digits(rest.substr(0, comma), &value) ||
        value > kMostSeconds)
      return fail("the #EXTINF line gives no time in seconds");
    pending_.has_extinf = true;
    pending_.seconds = value;
    pending_.title = std::string(rest.substr(comma + 1));
  } else if (starts_with(line, "#EXTVLCOPT:start-time=")) {
    // The offset is the length of the prefix tested above it, here and in the other branches; the
    // two have to change together.
    if (!read_seconds(line.substr(22), &value)) return fail("the start time does not read");
    pending_.has_start_option = true;
    pending_.start_option = nearest_frame(value);
  } else if (starts_with(line, "#EXTVLCOPT:stop-time=")) {
    if (!read_seconds(line.substr(21), &value)) return fail("the stop time does not read");
    pending_.has_stop_option = true;
    pending_.stop_option = nearest_frame(value);
  } else if (starts_with(line, "# plays its file from ")) {
    std::string_view rest = line.substr(22);
    const std::size_t to = rest.find(" to ");
    if (to == std::string_view::npos || !read_place(rest.substr(0, to), &value) ||
        !read_place(rest.substr(to + 4), &other))
      return fail("the part of the file it plays does not read");
    pending_.has_span = true;
    pending_.comment_start = nearest_frame(value);
    pending_.comment_end = nearest_frame(other);
  } else {
    *tag = false;
  }
  return true;
}

// Another comment: the side's window before all else, then the pause
// between two songs before the first song; any other is passed over.
bool SidePlaylistReader::side_comment(std::string_view line) {
  if (!has_window_ && side_.songs.empty() && starts_with(line, "# ") &&
      ends_with(line, " unused")) {
    // The window line: one that ends as it does but does not read is
    // named here, not at the first song.
    if (!read_window_line(line.substr(2), &side_, &count_))
      return fail(
          "the side's window does not read (\"# NAME: N songs, TOTAL of MAX, UNUSED "
          "unused\")");
    // Refused at the window line, before any song is read.
    if (count_ > static_cast<std::int64_t>(kMostSideSongs)) {
      std::string what = "the side counts ";
      append_decimal(what, count_);
      return fail(what + " songs; a side holds at most 99, as many as a cue sheet numbers");
    }
    has_window_ = true;
  } else if (has_window_ && starts_with(line, "# ") && ends_with(line, " between two songs") &&
             side_.songs.empty()) {
    std::int64_t value = 0;
    // 2 and 18 are the lengths of "# " and " between two songs": "# 0:02 between two songs" leaves
    // "0:02", a gap of 2 seconds.
    if (!read_total(line.substr(2, line.size() - 2 - 18), &value) || value < 0 ||
        value > kMostSeconds)
      return fail("the pause does not read");
    side_.gap = value;
  }
  return true;
}

// The song at `location`, as the tags before it tell of it.
bool SidePlaylistReader::song(std::string_view location) {
  if (!has_window_) return fail("no line gives the side's window before the first song");
  if (!pending_.has_extinf) return fail("the song has no #EXTINF line with its time");
  // The window's count does not bound the list while it is read, since finish compares the two
  // only at the end; this limit does.
  if (side_.songs.size() >= kMostSideSongs)
    return fail("a 100th song: a side holds at most 99, as many as a cue sheet numbers");
  PlaylistSong song;
  song.title = pending_.title;
  song.seconds = pending_.seconds;
  song.location = std::string(location);
  song.is_track = pending_.has_span || pending_.has_start_option || pending_.has_stop_option;
  if (song.is_track) {
    // Each end is chosen by itself, the player's option before the comment. A comment from
    // 1:00.000 to 2:00.000 with a stop time of 90 plays from 60 to 90 seconds; a start time alone
    // plays to the file's end.
    song.start_frames = pending_.has_start_option ? pending_.start_option : pending_.comment_start;
    song.end_frames = pending_.has_stop_option ? pending_.stop_option
                      : pending_.has_span      ? pending_.comment_end
                                               : kToFileEnd;
    // kToFileEnd is a marker, not a position, so it is left out of the comparison. Equal ends are
    // refused too, as they would play nothing.
    if (song.end_frames != kToFileEnd && song.end_frames <= song.start_frames)
      return fail("the part of the file it plays ends before it starts");
  }
  side_.songs.push_back(std::move(song));
  // Cleared so that no tag carries over: a next song without its own #EXTINF fails instead of
  // taking this one's title and time.
  pending_ = Pending();
  return true;
}

bool SidePlaylistReader::finish() {
  if (failed_) return false;
  // Set ahead of the checks so that each early return leaves the reader failed; only a side that
  // passes them all clears it again.
  failed_ = true;
  if (line_number_ == 0) {
    error_ = "the playlist is empty";
    return false;
  }
  if (!has_window_) {
    error_ = "no line gives the side's window (\"# NAME: N songs, TOTAL of MAX, UNUSED unused\")";
    return false;
  }
  if (static_cast<std::int64_t>(side_.songs.size()) != count_) {
    error_ = "the window line counts ";
    append_decimal(error_, count_);
    error_ += " songs, the playlist names ";
    append_decimal(error_, static_cast<std::int64_t>(side_.songs.size()));
    return false;
  }
  failed_ = false;
  return true;
}

// On failure `side` is replaced by an empty one, so no half-read side gets out; `error` is written
// only then. An empty text feeds no line and is left for finish to name.
bool read_side_playlist(std::string_view text, SidePlaylist* side, std::string* error) {
  SidePlaylistReader reader;
  bool ok = true;
  while (ok && !text.empty()) {
    const std::size_t end = text.find('\n');
    ok = reader.line(text.substr(0, end));
    // A last line without a newline is still read, and a newline at the very end adds no empty
    // line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  ok = ok && reader.finish();
  *side = ok ? std::move(reader.side()) : SidePlaylist();
  if (!ok) *error = reader.error();
  return ok;
}

bool playlist_entry_path(std::string_view location, std::string_view folder, std::string* path,
                         std::string* error) {
  if (starts_with(location, "file://")) {
    std::string_view rest = location.substr(7);
    if (starts_with(rest, "localhost/")) rest.remove_prefix(9);
    if (rest.empty() || rest[0] != '/') {
      *error = "a file:// URL without an absolute path";
      return false;
    }
    if (!percent_decoded(rest, path)) {
      *error = "a bad percent escape in a file:// URL";
      return false;
    }
  } else {
    const std::size_t colon = location.find(':');
    if (colon != std::string_view::npos && colon > 0 && colon < location.find('/')) {
      *error = "a stream, not a file: it cannot be recorded from here";
      return false;
    }
    if (!location.empty() && location[0] == '/') {
      *path = std::string(location);
    } else {
      *path = std::string(folder);
      // An empty folder stands for the current one; without the "." the slash added next would
      // make the path absolute.
      if (path->empty()) *path = ".";
      if (path->back() != '/') *path += '/';
      std::string_view relative = location;
      while (starts_with(relative, "./")) relative.remove_prefix(2);
      *path += relative;
    }
  }
  // Tested after decoding, because "%00" in a URL becomes a NUL only there, and a C string would
  // end at it and name another file.
  if (path->find('\0') != std::string::npos || path->empty()) {
    *error = "a file name with a NUL byte";
    return false;
  }
  return true;
}

}  // namespace reelcalc
