#include "text/song_list_reader.h"

#include <algorithm>
#include <cstring>

#include "text/time_values.h"

namespace reelcalc {
namespace {

// Delivers the lines of a DOS text stream, each with its line feed.
class LineReader {
 public:
  explicit LineReader(std::istream& in) : in_(in) {
    // Editors on Windows put a byte-order mark before the first line; it
    // would hide the stop count.
    while (len_ < 3 && refill()) {
    }
    if (len_ >= 3 && std::memcmp(buffer_, "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
  }

  // Whether the stream went on past kMaxListBytes; reading stopped there.
  bool too_large() const { return too_large_; }

  // Reads the next line into `line`. Returns false, with `line` untouched,
  // when the file ends before any character of a new line.
  bool read_line(std::string& line) {
    next_.clear();
    bool got_any = false;
    while (!ended_ && (pos_ < len_ || refill())) {
      const char* start = buffer_ + pos_;
      std::size_t avail = len_ - pos_;
      std::size_t run = 0;
      while (run < avail && start[run] != '\n' && start[run] != '\r' && start[run] != '\x1a') ++run;
      next_.append(start, run);
      got_any = got_any || run > 0;
      pos_ += run;
      if (run == avail) continue;
      char c = buffer_[pos_++];
      if (c == '\r') continue;
      if (c == '\x1a') {
        ended_ = true;  // Ctrl-Z ends the file, even inside a line
        break;
      }
      next_ += '\n';
      got_any = true;
      break;
    }
    if (!got_any) return false;
    line.swap(next_);
    return true;
  }

  // Appends everything left, as it stands, up to a Ctrl-Z or the end.
  void read_rest(std::string& rest) {
    while (!ended_ && (pos_ < len_ || refill())) {
      const char* start = buffer_ + pos_;
      const std::size_t avail = len_ - pos_;
      const void* stop = std::memchr(start, '\x1a', avail);
      const std::size_t run = stop ? static_cast<const char*>(stop) - start : avail;
      rest.append(start, run);
      pos_ += run;
      if (stop) ended_ = true;
    }
  }

 private:
  // Appends the next block of the stream to the buffer, first dropping what
  // has been consumed. Returns false at the end of the stream.
  bool refill() {
    std::memmove(buffer_, buffer_ + pos_, len_ - pos_);
    len_ -= pos_;
    pos_ = 0;
    if (!in_ || too_large_) return false;
    // One byte past the limit tells a list of exactly kMaxListBytes from a
    // longer one.
    std::size_t room = std::min(sizeof buffer_ - len_, kMaxListBytes + 1 - consumed_);
    in_.read(buffer_ + len_, static_cast<std::streamsize>(room));
    std::size_t got = static_cast<std::size_t>(in_.gcount());
    len_ += got;
    consumed_ += got;
    if (consumed_ > kMaxListBytes) {
      too_large_ = true;
      return false;
    }
    return got > 0;
  }

  std::istream& in_;
  char buffer_[1 << 16];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool ended_ = false;
  std::size_t consumed_ = 0;  // bytes taken from the stream so far
  bool too_large_ = false;
  std::string next_;
};

// Reads a limit line into temp_string, edits it there as the display text
// and the value need it, and sets both.
void read_limit(LineReader& reader, std::string& temp_string, std::string& shown,
                TimeValue& value) {
  reader.read_line(temp_string);
  replace_last(temp_string, ':', '.');
  temp_string.resize(cut_limit_line(temp_string).size());
  shown = time_display_text(temp_string);
  value = time_to_seconds(temp_string);
}

}  // namespace

ReadStatus read_song_list(std::istream& in, SongList& list) {
  return read_song_list(in, list, nullptr);
}

ReadStatus read_song_list(std::istream& in, SongList& list, std::string* rest) {
  LineReader reader(in);
  // One line buffer for the whole file: a read at the end of the file leaves
  // it as the last line left it, and that text counts again.
  std::string temp_string;

  reader.read_line(temp_string);
  list.stop_after_combo = leading_whole_number(temp_string);
  read_limit(reader, temp_string, list.Min_Time, list.MinTime);
  read_limit(reader, temp_string, list.Max_Time, list.MaxTime);

  list.number_of_songs = 0;
  list.number_of_stars = 0;
  list.All_Songs.assign(1, Song{});
  if (rest) rest->clear();
  bool more = false;
  while ((more = reader.read_line(temp_string)) && temp_string.size() != 1) {
    if (reader.too_large()) return ReadStatus::kTooLarge;
    if (list.number_of_songs == kMaxSongs) return ReadStatus::kTooManySongs;
    ++list.number_of_songs;
    Song& song = list.All_Songs.emplace_back();
    song.Title = temp_string;
    if (song.starred()) ++list.number_of_stars;
    reader.read_line(temp_string);
    replace_last(temp_string, ':', '.');
    song.SecondsDuration = time_to_seconds(temp_string);
  }
  if (rest && more && !reader.too_large()) reader.read_rest(*rest);
  if (in.bad()) return ReadStatus::kReadError;
  return reader.too_large() ? ReadStatus::kTooLarge : ReadStatus::kOk;
}

}  // namespace reelcalc
