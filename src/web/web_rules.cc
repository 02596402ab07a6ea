// The program's rules the page applies as a person edits and exports, asked
// of the same C++ the programs use: how a time is read and written, how
// many blocks a report holds, the song limit, a list's end and its song
// sources, the order and the kinds of the audio files of a folder, and the
// name of a plan's playlist. Each answer is read from the buffer
// rc_rules_answer() points at, which stays valid until the next call here;
// the layout of each is written beside its function.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/request.h"
#include "core/song_table.h"
#include "text/block_limit.h"
#include "text/name_order.h"
#include "text/song_list.h"
#include "text/song_list_writer.h"
#include "text/song_sources.h"
#include "text/time_values.h"

namespace {

std::string answer;

void put_u32(std::uint32_t v) { answer.append(reinterpret_cast<const char*>(&v), 4); }
void put_f64(double v) { answer.append(reinterpret_cast<const char*>(&v), 8); }
void put_bytes(std::string_view bytes) {
  put_u32(static_cast<std::uint32_t>(bytes.size()));
  answer += bytes;
}

// Reads the fields of a blob the page wrote: 32-bit numbers, 64-bit floats
// and byte strings led by their length, in the order the caller knows.
class Fields {
 public:
  Fields(const char* bytes, int size) : p_(bytes), end_(bytes + size) {}
  bool more() const { return p_ < end_; }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    if (end_ - p_ >= 4) std::memcpy(&v, p_, 4);
    p_ += std::min<std::ptrdiff_t>(4, end_ - p_);
    return v;
  }
  double f64() {
    double v = 0;
    if (end_ - p_ >= 8) std::memcpy(&v, p_, 8);
    p_ += std::min<std::ptrdiff_t>(8, end_ - p_);
    return v;
  }
  std::string bytes() {
    std::size_t size = u32();
    std::string out(p_, std::min<std::size_t>(size, end_ - p_));
    p_ += out.size();
    return out;
  }

 private:
  const char* p_;
  const char* end_;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The kinds of audio file the page reads: the extensions the tag library
// of reelcalc-list knows, in lower case.
const std::set<std::string>& audio_extensions() {
  static const std::set<std::string> extensions = {
      "mp3", "ogg", "oga", "opus",   "flac", "mpc", "wv",  "spx", "tta",  "m4a", "m4r",
      "m4b", "m4p", "3g2", "mp4",    "m4v",  "wma", "asf", "aif", "aiff", "afc", "aifc",
      "wav", "ape", "mod", "module", "nst",  "wow", "s3m", "it",  "xm",   "dsf", "dff"};
  return extensions;
}

bool has_audio_extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return audio_extensions().count(extension) > 0;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* rc_rules_answer() { return answer.data(); }
EMSCRIPTEN_KEEPALIVE int rc_rules_answer_size() { return static_cast<int>(answer.size()); }

// A total as the report writes it ("4:05", "-1:30").
EMSCRIPTEN_KEEPALIVE void rc_time_text(double seconds) {
  answer = reelcalc::format_total_time(static_cast<reelcalc::TimeValue>(seconds));
}

// A time typed into one of the page's boxes: minutes and seconds as the
// song list reads them ("3:45", "3.45", "4:5" is 4:50, ":45"), or a whole
// number of seconds ("225"), with blanks around it. The answer: a status
// (0 a time, 1 not written as a time, 2 nothing but blanks) and the
// seconds. A list line that is no time reads as 0:00; the page marks it
// instead.
EMSCRIPTEN_KEEPALIVE void rc_read_time(const char* text, int size) {
  std::string_view t(text, size);
  while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
  answer.clear();
  if (t.empty()) {
    put_u32(2);
    put_f64(0);
    return;
  }
  std::size_t i = 0;
  if (t[i] == '-' || t[i] == '+') ++i;
  std::size_t minutes_start = i;
  while (i < t.size() && is_digit(t[i])) ++i;
  bool has_minutes = i > minutes_start;
  bool separated = i < t.size() && (t[i] == ':' || t[i] == '.');
  std::size_t seconds_digits = 0;
  if (separated) {
    for (++i; i < t.size() && is_digit(t[i]); ++i) ++seconds_digits;
  }
  bool written =
      i == t.size() && (separated ? seconds_digits >= 1 && seconds_digits <= 2 : has_minutes);
  if (!written) {
    put_u32(1);
    put_f64(0);
    return;
  }
  reelcalc::TimeValue seconds;
  if (separated) {
    std::string list_form(t);
    reelcalc::replace_last(list_form, ':', '.');
    seconds = reelcalc::time_to_seconds(list_form);
  } else {
    seconds = reelcalc::leading_whole_number(t);
  }
  put_u32(0);
  put_f64(static_cast<double>(seconds));
}

// The most blocks a report holds: question 0 a listing, 1 the best `best`,
// 2 a count; 0 for no limit.
EMSCRIPTEN_KEEPALIVE double rc_block_limit(double stop, int question, double best) {
  reelcalc::SongList list;
  list.stop_after_combo = static_cast<std::int64_t>(stop);
  reelcalc::SearchRequest request;
  request.question = question == 1   ? reelcalc::SearchRequest::Question::kBest
                     : question == 2 ? reelcalc::SearchRequest::Question::kCount
                                     : reelcalc::SearchRequest::Question::kList;
  request.best = static_cast<std::int64_t>(best);
  return static_cast<double>(std::max<std::int64_t>(0, reelcalc::block_limit(list, request)));
}

// The most songs a list holds.
EMSCRIPTEN_KEEPALIVE int rc_most_songs() { return reelcalc::kMaxSongs; }

// The whole seconds a song of `length_ms` milliseconds takes on tape.
EMSCRIPTEN_KEEPALIVE double rc_seconds_rounded_up(double length_ms) {
  return static_cast<double>(reelcalc::seconds_rounded_up(static_cast<std::int64_t>(length_ms)));
}

// What a list holds beyond its songs. The answer: the line that ended the
// list (0 when it ran to the end of the input), how many lines after it
// hold text and are no song sources (lines the list's reader never reads),
// the sources' status (0 none, 1 read and matching the songs, 2 not
// usable) with its message, then for each source its number, its path as
// the file system names it and its length in milliseconds (0: not told).
EMSCRIPTEN_KEEPALIVE void rc_list_extras(const char* bytes, int size) {
  std::string input(bytes, size);
  std::istringstream in(input);
  reelcalc::SongList list;
  std::string rest;
  reelcalc::read_song_list(in, list, &rest);
  answer.clear();

  std::size_t end = input.find('\x1a');
  if (end == std::string::npos) end = input.size();
  std::uint32_t end_line = 0;
  if (!rest.empty() && rest.size() <= end) {
    std::size_t start = end - rest.size();
    end_line = static_cast<std::uint32_t>(std::count(input.begin(), input.begin() + start, '\n'));
  }
  std::uint32_t unread = 0;
  for (std::size_t at = 0; at < rest.size();) {
    std::size_t line_end = rest.find('\n', at);
    if (line_end == std::string::npos) line_end = rest.size();
    std::string line = rest.substr(at, line_end - at);
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (line == reelcalc::kSourcesHeader) break;
    if (!line.empty()) ++unread;
    at = line_end + 1;
  }
  put_u32(end_line);
  put_u32(unread);

  std::vector<reelcalc::SongSource> sources;
  std::string error;
  reelcalc::SourcesStatus status = reelcalc::read_song_sources(rest, &sources, &error);
  if (status == reelcalc::SourcesStatus::kOk &&
      !reelcalc::sources_match_list(list, sources, &error)) {
    status = reelcalc::SourcesStatus::kBad;
  }
  if (status != reelcalc::SourcesStatus::kOk) sources.clear();
  put_u32(status == reelcalc::SourcesStatus::kNone ? 0
          : status == reelcalc::SourcesStatus::kOk ? 1
                                                   : 2);
  put_bytes(error);
  put_u32(static_cast<std::uint32_t>(sources.size()));
  for (const reelcalc::SongSource& source : sources) {
    put_u32(static_cast<std::uint32_t>(source.number));
    put_bytes(source.kind == reelcalc::SongSource::Kind::kUrl ? std::string() : source.location);
    put_f64(static_cast<double>(source.length_ms));
  }
}

// The song list text as reelcalc-list --sources writes it into the folder
// its songs' paths start from: the list, and when every song has a path,
// the empty line and the block of sources. `songs` holds for each song a
// number (1: required), its seconds, its title, its path ("" for none) and
// its length in milliseconds (0: not known).
EMSCRIPTEN_KEEPALIVE void rc_list_with_sources(double stop, double min_seconds, double max_seconds,
                                               const char* note, int note_size, const char* songs,
                                               int songs_size) {
  reelcalc::Window window;
  window.min_seconds = static_cast<std::int64_t>(min_seconds);
  window.max_seconds = static_cast<std::int64_t>(max_seconds);
  window.note.assign(note, note_size);
  std::vector<reelcalc::ListSong> list;
  std::vector<reelcalc::SongSource> sources;
  bool every_path = true;
  for (Fields f(songs, songs_size); f.more();) {
    reelcalc::ListSong song;
    song.required = f.u32() != 0;
    song.seconds = static_cast<std::int64_t>(f.f64());
    song.title = f.bytes();
    reelcalc::SongSource source;
    source.location = f.bytes();
    source.length_ms = static_cast<std::int64_t>(f.f64());
    source.number = static_cast<int>(list.size()) + 1;
    source.title = (song.required ? "*" : "") + song.title;
    every_path = every_path && !source.location.empty();
    list.push_back(std::move(song));
    sources.push_back(std::move(source));
  }
  answer = reelcalc::song_list_text(static_cast<std::int64_t>(stop), window, list);
  if (every_path && !sources.empty()) answer += "\n" + reelcalc::song_sources_text(sources);
}

// The audio files among `paths` (each led by its length; relative to the
// chosen folder, '/' between names) in the order reelcalc-list lists a
// folder: in each folder its audio files in name order, then its
// subfolders in name order; hidden names and files of no audio kind are
// passed over. The answer: the count, then each path's index.
EMSCRIPTEN_KEEPALIVE void rc_folder_order(const char* paths, int size) {
  struct Folder {
    std::vector<std::pair<std::string, std::uint32_t>> files;
    std::vector<std::pair<std::string, Folder>> folders;
  };
  Folder root;
  std::uint32_t index = 0;
  for (Fields f(paths, size); f.more(); ++index) {
    std::string path = f.bytes();
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
      std::size_t slash = path.find('/', at);
      parts.push_back(path.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
      if (slash == std::string::npos) break;
      at = slash + 1;
    }
    if (std::any_of(parts.begin(), parts.end(),
                    [](const std::string& part) { return part.empty() || part[0] == '.'; })) {
      continue;
    }
    if (!has_audio_extension(parts.back())) continue;
    Folder* folder = &root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      auto found = std::find_if(folder->folders.begin(), folder->folders.end(),
                                [&](const auto& named) { return named.first == parts[i]; });
      if (found == folder->folders.end()) {
        folder->folders.emplace_back(parts[i], Folder{});
        found = folder->folders.end() - 1;
      }
      folder = &found->second;
    }
    folder->files.emplace_back(parts.back(), index);
  }
  std::vector<std::uint32_t> order;
  auto walk = [&order](auto& self, Folder& folder) -> void {
    auto by_name = [](const auto& a, const auto& b) {
      return reelcalc::name_before(a.first, b.first);
    };
    std::stable_sort(folder.files.begin(), folder.files.end(), by_name);
    for (const auto& file : folder.files) order.push_back(file.second);
    std::stable_sort(folder.folders.begin(), folder.folders.end(), by_name);
    for (auto& named : folder.folders) self(self, named.second);
  };
  walk(walk, root);
  answer.clear();
  put_u32(static_cast<std::uint32_t>(order.size()));
  for (std::uint32_t i : order) put_u32(i);
}

// The name a plan's playlist gives itself, as --playlists names the
// playlist of block `number`: "Combination 3", or with a side ('A' or 'B')
// "Combination 3, side A".
EMSCRIPTEN_KEEPALIVE void rc_playlist_name(double number, int side) {
  answer = "Combination " + std::to_string(static_cast<std::int64_t>(number));
  if (side == 'A' || side == 'B') answer += std::string(", side ") + static_cast<char>(side);
}

}  // extern "C"
