/*
 * Turns tags, file names, lengths and tape names into the text of a song list. song_title and
 * seconds_rounded_up give what a ListSong can hold, tape_window or read_limit_time gives the
 * limits, and song_list_text joins them into lines. The functions share no state, and
 * song_list_text checks nothing, so each title must already be one nonempty line.
 */
#include "text/song_list_writer.h"

#include "text/printable.h"
#include "text/time_values.h"

namespace reelcalc {

namespace {

bool is_blank(char c) { return c == ' '; }

// Control bytes would split or end a line of the list, and reach the
// terminal that shows the report, so they become blanks.
std::string without_controls(std::string_view text) { return controls_blanked(text); }

// Only blanks are cut, so control characters must have become blanks first; a text of blanks alone
// comes back empty.
std::string trimmed(std::string text) {
  size_t begin = 0;
  while (begin < text.size() && is_blank(text[begin])) ++begin;
  size_t end = text.size();
  while (end > begin && is_blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::int64_t seconds_rounded_up(std::int64_t length_ms) {
  if (length_ms <= 0) return 0;
  return (length_ms + 999) / 1000;
}

std::int64_t seconds_rounded_up(std::int64_t frames, std::int64_t rate) {
  if (frames <= 0 || rate <= 0) return 0;
  // Dividing first avoids the overflow that adding rate - 1 to a large count could cause: 44101
  // frames at 44100 give 1, plus 1 for the remainder, so 2 s.
  return frames / rate + (frames % rate != 0);
}

std::string file_stem(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
  return std::string(base);
}

std::string song_title(std::string_view artist, std::string_view title, std::string_view fallback) {
  std::string clean_artist = trimmed(without_controls(artist));
  std::string clean_title = trimmed(without_controls(title));
  std::string line;
  if (!clean_title.empty() && !clean_artist.empty()) {
    line = clean_artist + " - " + clean_title;
  } else if (!clean_title.empty()) {
    line = clean_title;
  } else {
    line = trimmed(without_controls(fallback));
  }
  // An empty title line would end the list where it stands.
  if (line.empty()) line = "Untitled";
  if (line[0] == '*') line.insert(0, 1, ' ');
  return line;
}

bool tape_window(std::string_view name, Window* window) {
  if (name.size() < 2 || (name[0] != 'C' && name[0] != 'c')) return false;
  std::string_view digits = name.substr(1);
  if (!all_digits(digits)) return false;
  while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
  // Counted after the leading zeros are gone, so "C00090" still reads as C90; at most four digits
  // also keep std::stoi in range.
  if (digits.size() > 4) return false;
  int minutes = std::stoi(std::string(digits));
  if (minutes < 2) return false;
  // Half of the minutes, in seconds: C90 gives 90 * 30 = 2700 at most and 2640 at least, and the
  // shortest tape, C2, gives 60 and 0.
  window->max_seconds = minutes * 30;
  window->min_seconds = window->max_seconds - 60;
  window->note = "side of a C" + std::string(digits);
  return true;
}

bool read_limit_time(std::string_view text, std::int64_t* seconds) {
  size_t separator = text.find_first_of(":.");
  if (separator == std::string_view::npos) return false;
  std::string_view minutes = text.substr(0, separator);
  std::string_view rest = text.substr(separator + 1);
  // Nine digits of minutes keep both std::stoll and the product with 60 in range. A second
  // separator fails here too: in "1:2:3" the rest is three characters long.
  if (!all_digits(minutes) || minutes.size() > 9 || rest.size() != 2 || !all_digits(rest))
    return false;
  int second_part = (rest[0] - '0') * 10 + (rest[1] - '0');
  if (second_part > 59) return false;
  *seconds = std::stoll(std::string(minutes)) * 60 + second_part;
  return true;
}

std::string song_list_text(std::int64_t stop, const Window& window,
                           const std::vector<ListSong>& songs) {
  std::string text = std::to_string(stop) + "\n";
  text += format_total_time(window.min_seconds) + "\n";
  text += format_total_time(window.max_seconds);
  // The list's reader takes a limit only up to its first blank, so this blank keeps the note out
  // of the time.
  if (!window.note.empty()) text += " " + window.note;
  text += "\n";
  for (const ListSong& song : songs) {
    if (song.required) text += "*";
    text += song.title + "\n" + format_total_time(song.seconds) + "\n";
  }
  return text;
}

}  // namespace reelcalc
