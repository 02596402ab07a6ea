#include "list/m3u_cue_reader.h"

#include <cctype>

#include "text/ascii_text.h"
#include "text/cue_time.h"

namespace reelcalc {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

bool equal_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && starts_with_nocase(a, b);
}

// Splits text into lines at LF, CR LF or a lone CR, after a byte-order mark.
std::vector<std::string_view> lines_of(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string_view> lines;
  size_t begin = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(begin, i - begin));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    begin = i + 1;
  }
  if (begin < text.size()) lines.push_back(text.substr(begin));
  return lines;
}

// A file:// URL's path with its %XX escapes decoded; unlike the song
// sources, which this program writes itself, a '%' without two hex digits
// stays as it is, as players read such URLs.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    int high = i + 2 < text.size() && text[i] == '%' ? hex_value(text[i + 1]) : -1;
    int low = high >= 0 ? hex_value(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A URL scheme before "://": letters, digits, '+', '-', '.', starting with a letter.
bool has_url_scheme(std::string_view text) {
  size_t at = text.find("://");
  if (at == std::string_view::npos || at == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (size_t i = 0; i < at; ++i) {
    char c = text[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  }
  return true;
}

void set_location(std::string_view written, PlaylistEntry* entry) {
  if (starts_with_nocase(written, "file://")) {
    std::string_view rest = written.substr(7);
    size_t slash = rest.find('/');
    std::string_view host = rest.substr(0, slash);
    entry->location = percent_decoded(slash == std::string_view::npos ? "" : rest.substr(slash));
    // Only this machine's files can be read; a NUL ends every path early.
    entry->local = (host.empty() || equal_nocase(host, "localhost")) && !entry->location.empty() &&
                   entry->location.find('\0') == std::string::npos;
    if (!entry->local) entry->location = std::string(written);
    return;
  }
  entry->location = std::string(written);
  entry->local = !has_url_scheme(written) && written.find('\0') == std::string_view::npos;
}

// "SECONDS,TEXT" after "#EXTINF:". SECONDS may have a fraction; a negative
// or missing one (players write -1 for "unknown") gives no length.
void read_extinf(std::string_view text, PlaylistEntry* entry) {
  entry->has_extinf = true;
  size_t comma = text.find(',');
  std::string_view number = trim(text.substr(0, comma));
  if (comma != std::string_view::npos)
    entry->extinf_title = std::string(trim(text.substr(comma + 1)));
  // Players may put attributes after the number: key="value" ...
  size_t blank = number.find_first_of(" \t");
  number = number.substr(0, blank);
  size_t dot = number.find('.');
  std::string_view whole = number.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? "" : number.substr(dot + 1);
  if (whole.empty() || whole.size() > 9) return;
  std::int64_t ms = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return;
    ms = ms * 10 + (c - '0');
  }
  ms *= 1000;
  std::int64_t scale = 100;
  for (char c : fraction) {
    if (c < '0' || c > '9') return;
    ms += (c - '0') * scale;
    scale /= 10;
  }
  // Digits past the milliseconds still lengthen the song.
  if (fraction.size() > 3 && fraction.find_first_not_of('0', 3) != std::string_view::npos) ++ms;
  entry->extinf_ms = ms;
}

// The next word of a CUE line: a quoted string (without its quotes) or a
// run of non-blanks. Advances line past it.
std::string next_word(std::string_view& line) {
  line = trim(line);
  if (line.empty()) return "";
  if (line[0] == '"') {
    size_t close = line.find('"', 1);
    std::string word(
        line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    line = close == std::string_view::npos ? std::string_view() : line.substr(close + 1);
    return word;
  }
  size_t end = line.find_first_of(" \t");
  std::string word(line.substr(0, end));
  line = end == std::string_view::npos ? std::string_view() : line.substr(end);
  return word;
}

// Whole seconds of `numerator / denominator` seconds, rounded up.
std::int64_t ceil_div(std::int64_t numerator, std::int64_t denominator) {
  return (numerator + denominator - 1) / denominator;
}

// Far above any song (a month of samples at 384 kHz) and any sample rate,
// and small enough that the products in cue_track_spans cannot overflow.
constexpr std::int64_t kMaxSamples = std::int64_t{1} << 40;
constexpr std::int64_t kMaxRate = std::int64_t{1} << 20;

}  // namespace

bool M3uReader::line(std::string_view raw, const EntryVisitor& each) {
  ++number_;
  std::string_view line = trim(raw);
  if (line.empty()) return true;
  if (line[0] == '#') {
    if (starts_with_nocase(line, "#EXTINF:")) {
      next_ = PlaylistEntry();
      read_extinf(line.substr(8), &next_);
    }
    return true;
  }
  next_.line = number_;
  set_location(line, &next_);
  const bool more = each(next_);
  next_ = PlaylistEntry();
  return more;
}

bool M3uReader::lines(bool at_end, const EntryVisitor& each) {
  if (!started_) {
    if (pending_.size() < 3 && !at_end) return true;
    if (pending_.compare(0, 3, "\xEF\xBB\xBF") == 0) pending_.erase(0, 3);
    started_ = true;
  }
  std::size_t begin = 0;
  bool more = true;
  for (std::size_t i = 0; more && i < pending_.size(); ++i) {
    if (pending_[i] != '\n' && pending_[i] != '\r') continue;
    // A CR last in what has come may be the first half of a CR LF.
    if (pending_[i] == '\r' && i + 1 == pending_.size() && !at_end) break;
    more = line(std::string_view(pending_).substr(begin, i - begin), each);
    if (pending_[i] == '\r' && i + 1 < pending_.size() && pending_[i + 1] == '\n') ++i;
    begin = i + 1;
  }
  if (more && at_end && begin < pending_.size()) {
    more = line(std::string_view(pending_).substr(begin), each);
    begin = pending_.size();
  }
  pending_.erase(0, begin);
  return more;
}

bool M3uReader::add(std::string_view bytes, const EntryVisitor& each) {
  pending_.append(bytes);
  return lines(false, each);
}

bool M3uReader::finish(const EntryVisitor& each) { return lines(true, each); }

std::vector<PlaylistEntry> read_m3u(std::string_view bytes) {
  std::vector<PlaylistEntry> entries;
  const M3uReader::EntryVisitor keep = [&](const PlaylistEntry& entry) {
    entries.push_back(entry);
    return true;
  };
  M3uReader reader;
  reader.add(bytes, keep);
  reader.finish(keep);
  return entries;
}

std::vector<CueTrack> read_cue(std::string_view bytes) {
  std::vector<CueTrack> tracks;
  std::string file, sheet_performer;
  for (std::string_view line : lines_of(bytes)) {
    std::string keyword = next_word(line);
    CueTrack* track = tracks.empty() ? nullptr : &tracks.back();
    if (equal_nocase(keyword, "FILE")) {
      file = next_word(line);
    } else if (equal_nocase(keyword, "TRACK")) {
      CueTrack added;
      std::int64_t number;
      added.number = read_digits(next_word(line), 4, &number) ? static_cast<int>(number)
                                                              : static_cast<int>(tracks.size()) + 1;
      // Only AUDIO holds a song; MODE1/2352 and the like are data.
      std::string type = next_word(line);
      added.audio = type.empty() || equal_nocase(type, "AUDIO");
      added.file = file;
      added.performer = sheet_performer;
      tracks.push_back(std::move(added));
    } else if (equal_nocase(keyword, "TITLE")) {
      if (track) track->title = next_word(line);
    } else if (equal_nocase(keyword, "PERFORMER")) {
      std::string performer = next_word(line);
      (track ? track->performer : sheet_performer) = performer;
    } else if (equal_nocase(keyword, "INDEX") && track && !track->has_start) {
      std::int64_t index;
      if (read_digits(next_word(line), 2, &index) && index == 1) {
        const std::string time = next_word(line);
        track->has_start = read_cue_time(time, &track->start_frames);
        if (!track->has_start && !track->start_unread) {
          track->start_unread = true;
          track->unread_start = time;
        }
      }
    }
  }
  return tracks;
}

std::vector<CueSpan> cue_track_spans(const std::vector<CueTrack>& tracks,
                                     const AudioLength& length) {
  std::vector<CueSpan> spans(tracks.size());
  for (size_t i = 0; i < tracks.size(); ++i) {
    const CueTrack& track = tracks[i];
    CueSpan& span = spans[i];
    if (!track.audio) continue;
    if (!track.has_start) {
      span.error = !track.start_unread          ? std::string("it has no INDEX 01")
                   : track.unread_start.empty() ? std::string("its INDEX 01 gives no time")
                                                : "its INDEX 01 time " + track.unread_start +
                                                      " does not read as MM:SS:FF (seconds "
                                                      "below 60, frames below 75)";
      continue;
    }
    size_t next = i + 1;
    while (next < tracks.size() && !tracks[next].has_start) ++next;
    FileLength file;
    if (next < tracks.size() && tracks[next].file == track.file) {
      const std::int64_t frames = tracks[next].start_frames - track.start_frames;
      span.seconds = ceil_div(frames, kCueFramesPerSecond);
      span.length_ms = ceil_div(frames * 1000, kCueFramesPerSecond);
      span.end_frames = tracks[next].start_frames;
    } else if (length(track.file, &file, &span.error)) {
      // From the exact length: the rest of the file in units of
      // 1 / (75 * rate) s, in which both samples and frames are whole.
      if (file.rate <= 0 || file.rate > kMaxRate || file.samples > kMaxSamples) {
        span.error = "its audio file gives no playing time";
        continue;
      }
      const std::int64_t unit = kCueFramesPerSecond * file.rate;
      const std::int64_t rest = file.samples * kCueFramesPerSecond - track.start_frames * file.rate;
      span.seconds = ceil_div(rest, unit);
      span.length_ms = ceil_div(rest * 1000, unit);
      span.end_frames = ceil_div(file.samples * kCueFramesPerSecond, file.rate);
    } else {
      continue;
    }
    if (span.seconds <= 0) {
      span.seconds = 0;
      span.length_ms = 0;
      span.error = next < tracks.size() && tracks[next].file == track.file
                       ? "its INDEX 01 does not come before the next track's"
                       : "its INDEX 01 lies past the end of its audio file";
    }
  }
  return spans;
}

}  // namespace reelcalc
