// Fuzzes the song list reader on arbitrary bytes: it must end, keep every
// title within one line of the input, and read the same list however the
// bytes are laid out in its buffer.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "text/song_list_reader.h"

namespace {

using reelcalc::ReadStatus;
using reelcalc::SongList;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct Reading {
  ReadStatus status;
  SongList list;
};

Reading read(const std::string& bytes) {
  std::istringstream in(bytes);
  Reading reading;
  reading.status = reelcalc::read_song_list(in, reading.list);
  return reading;
}

bool same(const Reading& a, const Reading& b) {
  const SongList& x = a.list;
  const SongList& y = b.list;
  if (a.status != b.status || x.stop_after_combo != y.stop_after_combo ||
      x.Min_Time != y.Min_Time || x.Max_Time != y.Max_Time || x.MinTime != y.MinTime ||
      x.MaxTime != y.MaxTime || x.number_of_songs != y.number_of_songs ||
      x.number_of_stars != y.number_of_stars || x.All_Songs.size() != y.All_Songs.size()) {
    return false;
  }
  for (std::size_t k = 0; k < x.All_Songs.size(); ++k) {
    if (x.All_Songs[k].Title != y.All_Songs[k].Title ||
        x.All_Songs[k].SecondsDuration != y.All_Songs[k].SecondsDuration) {
      return false;
    }
  }
  return true;
}

// The text as a DOS text stream delivers it: no byte-order mark, no
// carriage returns, nothing from the first Ctrl-Z on.
std::string dos_text(std::string_view bytes) {
  if (bytes.substr(0, 3) == kByteOrderMark) bytes.remove_prefix(3);
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::string text;
  for (char c : bytes) {
    if (c != '\r') text += c;
  }
  return text;
}

int count_lines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  if (!text.empty() && text.back() != '\n') ++lines;
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  Reading reading = read(bytes);
  const SongList& list = reading.list;
  FUZZ_CHECK(reading.status == ReadStatus::kOk || reading.status == ReadStatus::kTooManySongs);

  // Titles stand on lines 4, 6, 8...: the reader never finds more songs
  // than there are such lines.
  std::string text = dos_text(bytes);
  int lines = count_lines(text);
  int title_lines = lines >= 4 ? (lines - 4) / 2 + 1 : 0;
  FUZZ_CHECK(list.number_of_songs >= 0 && list.number_of_songs <= reelcalc::kMaxSongs);
  FUZZ_CHECK(list.number_of_songs <= title_lines);
  if (reading.status == ReadStatus::kTooManySongs) {
    FUZZ_CHECK(list.number_of_songs == reelcalc::kMaxSongs && title_lines > reelcalc::kMaxSongs);
  }
  FUZZ_CHECK(list.All_Songs.size() == static_cast<std::size_t>(list.number_of_songs) + 1);

  int stars = 0;
  for (int k = 1; k <= list.number_of_songs; ++k) {
    const std::string& title = list.All_Songs[k].Title;
    // A title is one whole line of the text, line end included; a line of
    // a single character would have ended the list.
    FUZZ_CHECK(title.size() >= 2);
    std::size_t line_end = title.find('\n');
    FUZZ_CHECK(line_end == std::string::npos || line_end == title.size() - 1);
    FUZZ_CHECK(text.find(title) != std::string::npos);
    stars += list.All_Songs[k].starred();
  }
  FUZZ_CHECK(stars == list.number_of_stars);
  for (const std::string* shown : {&list.Min_Time, &list.Max_Time}) {
    FUZZ_CHECK(shown->find_first_of(" \t\n\r\x1a") == std::string::npos);
    FUZZ_CHECK(shown->size() <= text.size());
  }

  // Carriage returns count for nothing, wherever they stand (a byte-order
  // mark must stay whole to be one).
  std::size_t first = bytes.substr(0, 3) == kByteOrderMark ? 3 : 0;
  std::size_t at = size == 0 ? 0 : first + data[size - 1] % (size - first + 1);
  std::string with_return = bytes;
  with_return.insert(at, "\r");
  FUZZ_CHECK(same(read(with_return), reading));

  // Nothing after a Ctrl-Z is read.
  FUZZ_CHECK(same(read(bytes + "\x1a" + bytes), reading));

  // Blanks before the stop count change nothing when a second line follows
  // (without one, the first line would stand in for the limits). Enough of
  // them move the rest of the text across the reader's buffer boundaries,
  // at a place that depends on the input.
  std::size_t first_line_end = text.find('\n');
  if (first == 0 && first_line_end != std::string::npos && first_line_end + 1 < text.size()) {
    std::size_t blanks = (1 << 16) - 1 - (data[0] * 131u) % size;
    FUZZ_CHECK(same(read(std::string(blanks, ' ') + bytes), reading));
  }
  return 0;
}
