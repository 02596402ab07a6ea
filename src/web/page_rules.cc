/*
 * Turns what a person types, picks or loads on the page into values the program's own rules
 * accept, and words the refusals where they do not. Two small parsers, for times and for whole
 * numbers, feed the reading of the tape and question boxes, and the command line is built from
 * that reading, so the two agree on what a box means. The list functions work as a pair: one
 * writes songs with numbered file sources, the other reads them back and checks each against its
 * song. The functions keep no state between calls; problems come back as text or a status.
 */
#include "web/page_rules.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>

#include "core/song_list.h"
#include "media/audio_lengths.h"
#include "media/length_rules.h"
#include "text/file_paths.h"
#include "text/name_order.h"
#include "text/report.h"
#include "text/song_list_reader.h"
#include "text/song_list_writer.h"
#include "text/tape_options.h"
#include "text/time_values.h"

namespace reelcalc {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Checks the shape of the text by hand before converting, since the list's own reader takes any
// text and gives a time for it. One index walks over sign, minutes, separator and seconds; the
// text is a time only if the walk ends exactly at its end. Blank text returns early as kEmpty, so
// that callers can tell it from kNotATime.
TypedTime read_typed_time(std::string_view t) {
  while (!t.empty() && is_blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_blank(t.back())) t.remove_suffix(1);
  TypedTime out;
  if (t.empty()) return out;
  out.status = TypedTime::Status::kNotATime;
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
  // With a separator the minutes may be missing but one or two digits must follow it: ":45"
  // passes, "3:" and "3:456" do not. Without one there must be a digit, so a lone "-" fails.
  bool written =
      i == t.size() && (separated ? seconds_digits >= 1 && seconds_digits <= 2 : has_minutes);
  if (!written) return out;
  out.status = TypedTime::Status::kTime;
  if (separated) {
    std::string list_form(t);
    // The conversion is given the form with a dot, so "3:45" goes in as "3.45"; a text typed with
    // a dot holds no colon here and goes in unchanged.
    replace_last(list_form, ':', '.');
    out.seconds = time_to_seconds(list_form);
  } else {
    out.seconds = leading_whole_number(t);
  }
  return out;
}

// Narrows read_typed_time instead of parsing again. An empty box stays kEmpty, which
// read_page_question takes as no pause and not as a mistake.
TypedTime read_typed_pause(std::string_view text) {
  TypedTime out = read_typed_time(text);
  if (out.status != TypedTime::Status::kTime) return out;
  const bool fraction = text.find('.') != std::string_view::npos;
  // The sign is looked for in the text because the value cannot show it: "-0" and "+4" both give
  // seconds within the range.
  const bool signed_time = text.find_first_of("+-") != std::string_view::npos;
  if (fraction || signed_time || out.seconds < 0 || out.seconds > kLongestPause) {
    out.status = TypedTime::Status::kNotATime;
  }
  return out;
}

// True for kOther as well: those files count as audio here although their length comes from the
// tag reader.
bool has_page_audio_extension(std::string_view name) {
  return audio_kind_of(name) != AudioKind::kNone;
}

// Builds a tree of the folders from the flat paths, then walks it, giving indices into `paths` and
// not names. For "b/2.mp3", "a.mp3", "b/1.mp3" the answer is 1, 2, 0: the root's own file first,
// then folder b in name order.
std::vector<std::size_t> folder_order(const std::vector<std::string>& paths) {
  struct Folder {
    std::vector<std::pair<std::string, std::size_t>> files;
    std::vector<std::pair<std::string, Folder>> folders;
  };
  Folder root;
  for (std::size_t index = 0; index < paths.size(); ++index) {
    const std::string& path = paths[index];
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
      std::size_t slash = path.find('/', at);
      parts.push_back(path.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
      if (slash == std::string::npos) break;
      at = slash + 1;
    }
    // One empty or hidden part anywhere drops the whole path, so a file with a plain name inside a
    // hidden folder is left out too, as is a path with a leading or doubled slash.
    if (std::any_of(parts.begin(), parts.end(),
                    [](const std::string& part) { return part.empty() || is_hidden_name(part); })) {
      continue;
    }
    if (!has_page_audio_extension(parts.back())) continue;
    Folder* folder = &root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      auto found = std::find_if(folder->folders.begin(), folder->folders.end(),
                                [&](const auto& named) { return named.first == parts[i]; });
      if (found == folder->folders.end()) {
        // Growing this vector may move the folders beside the new one, so `found` is taken again
        // afterwards. `folder` itself stays valid, as it lies in the parent's storage, which is
        // not touched here.
        folder->folders.emplace_back(parts[i], Folder{});
        found = folder->folders.end() - 1;
      }
      folder = &found->second;
    }
    folder->files.emplace_back(parts.back(), index);
  }
  std::vector<std::size_t> order;
  auto walk = [&order](auto& self, Folder& folder) -> void {
    auto by_name = [](const auto& a, const auto& b) { return name_before(a.first, b.first); };
    // The stable sort keeps names that compare equal in the order the caller gave them, so the
    // result does not vary between runs.
    std::stable_sort(folder.files.begin(), folder.files.end(), by_name);
    for (const auto& file : folder.files) order.push_back(file.second);
    std::stable_sort(folder.folders.begin(), folder.folders.end(), by_name);
    for (auto& named : folder.folders) self(self, named.second);
  };
  walk(walk, root);
  return order;
}

namespace {

// Whether each source names a song of the list by its number and title,
// the numbers rising; else false with the message.
bool sources_name_songs_of(const SongList& list, const std::vector<SongSource>& sources,
                           std::string* error) {
  int last = 0;
  for (const SongSource& source : sources) {
    // Starting `last` at 0 makes this one test refuse zero, negative, repeated and falling
    // numbers. It must come before All_Songs is indexed below, where songs count from 1.
    if (source.number <= last || source.number > list.number_of_songs) {
      *error =
          "the song sources name song " + std::to_string(source.number) +
          (source.number <= last ? " out of order"
                                 : ", but the list has " + std::to_string(list.number_of_songs));
      return false;
    }
    last = source.number;
    // The song alone, as the one song of a list, by the program's rule.
    SongList one;
    one.number_of_songs = 1;
    one.All_Songs.push_back(list.All_Songs[source.number]);
    SongSource alone = source;
    // The copy is renumbered because the song stands first in its one-song list; `source` keeps
    // the real number for the message.
    alone.number = 1;
    if (!sources_match_list(one, {alone}, error)) {
      *error = "song " + std::to_string(source.number) +
               " of the list does not match the song sources, which name " + source.title;
      return false;
    }
  }
  return true;
}

}  // namespace

// Reads the list with the program's reader and works on what that reader left over. The sources
// are checked twice, first for their own form and then against the songs; failing either gives
// kBad with a message and no sources.
ListExtras list_extras(std::string_view bytes) {
  std::string input(bytes);
  std::istringstream in(input);
  SongList list;
  std::string rest;
  read_song_list(in, list, &rest);
  ListExtras out;

  // The rest is what stands after the ending line, up to a Ctrl-Z.
  std::size_t end = input.find('\x1a');
  if (end == std::string::npos) end = input.size();
  if (!rest.empty() && rest.size() <= end) {
    std::size_t start = end - rest.size();
    // The newlines before the rest include the one of the ending line, so their count is that
    // line's number. With three head lines, a title, a time and an empty line before the rest, it
    // is 6.
    out.end_line = std::count(input.begin(), input.begin() + start, '\n');
  }
  for (std::size_t at = 0; at < rest.size();) {
    std::size_t line_end = rest.find('\n', at);
    if (line_end == std::string::npos) line_end = rest.size();
    std::string line = rest.substr(at, line_end - at);
    // Without this an empty line ending in CR LF would count as a line of text left unread.
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (is_sources_header(line)) break;
    if (!line.empty()) ++out.unread_lines;
    at = line_end + 1;
  }

  out.sources_status = read_song_sources(rest, &out.sources, &out.sources_error);
  if (out.sources_status == SourcesStatus::kOk &&
      !sources_name_songs_of(list, out.sources, &out.sources_error)) {
    out.sources_status = SourcesStatus::kBad;
  }
  if (out.sources_status != SourcesStatus::kOk) out.sources.clear();
  return out;
}

// The numbers, titles and '*' marks written here are what list_extras checks on reading the list
// back, so a change to one side needs the same change to the other.
std::string list_with_sources(std::int64_t stop, const Window& window,
                              const std::vector<PageSong>& songs) {
  std::vector<ListSong> list;
  std::vector<SongSource> sources;
  for (const PageSong& song : songs) {
    list.push_back(song.song);
    if (song.path.empty()) continue;
    SongSource source;
    // The number is the place among all songs, taken after the push, so typed-in songs leave gaps:
    // with the second of three typed in, the sources are numbered 1 and 3. The numbers still rise,
    // as the reader demands.
    source.number = static_cast<int>(list.size());
    source.location = song.path;
    source.length_ms = song.length_ms;
    source.title = (song.song.required ? "*" : "") + song.song.title;
    source.has_album = true;
    source.album = song.album;
    sources.push_back(std::move(source));
  }
  std::string text = song_list_text(stop, window, list);
  // The empty line ends the list, so that its reader never sees the block.
  if (!sources.empty()) text += "\n" + song_sources_text(sources, SourcesBase::kListFolder, true);
  return text;
}

namespace {

// Wider than is_blank: a line end around a count is trimmed away, while around a typed time it
// makes the text no time.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && is_space(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_space(t.back())) t.remove_suffix(1);
  return t;
}

// A whole number from `least` to `most`, blanks around it allowed; -1 for
// anything else.
std::int64_t whole_number(std::string_view text, std::int64_t least, std::int64_t most) {
  std::string_view digits = trimmed(text);
  if (digits.empty()) return -1;
  std::int64_t n = 0;
  for (char c : digits) {
    if (!is_digit(c)) return -1;
    if (n > most) return -1;  // past the limit already: no overflow below
    n = n * 10 + (c - '0');
  }
  return n >= least && n <= most ? n : -1;
}

constexpr const char* kPauseRule =
    "The pause is seconds from 0 to 3600, or minutes and seconds (0:04).";
constexpr const char* kTimeRule = "Write minutes and seconds (3:45) or seconds (225).";
// whole_number lets n reach the limit itself before one more multiplication by ten, so a limit
// must leave room for that in 64 bits, as both of these do.
constexpr std::int64_t kMostStop = (std::int64_t{1} << 53) - 1;
constexpr std::int64_t kMostBest = 1000000000000000;

}  // namespace

// Reads every box even after one has failed, so that each can carry its own mark; `problem` then
// takes the first failure in the order window, pause, stop count, best count.
PageAsk read_page_question(const PageQuestion& q) {
  PageAsk ask;
  if (q.kind == "limits") {
    const TypedTime min = read_typed_time(q.min_text);
    const TypedTime max = read_typed_time(q.max_text);
    ask.min_bad = min.status != TypedTime::Status::kTime;
    ask.max_bad = max.status != TypedTime::Status::kTime;
    if (ask.min_bad || ask.max_bad) {
      ask.window_problem = "Give both limits as minutes and seconds (44:00) or as seconds.";
    } else {
      ask.window.min_seconds = min.seconds;
      ask.window.max_seconds = max.seconds;
    }
  } else {
    // The minutes become a tape name, " 90 " giving "C90", so that typed lengths and named tapes
    // pass through the same rule.
    const std::string name = q.kind == "minutes" ? "C" + std::string(trimmed(q.minutes)) : q.kind;
    if (!tape_window(name, &ask.window)) {
      ask.window = Window();
      ask.window_problem = "A tape length is a whole number of minutes from 2 to 9999.";
    }
  }
  const TypedTime gap = read_typed_pause(q.gap_text);
  const bool gap_bad = gap.status == TypedTime::Status::kNotATime;
  if (gap.status == TypedTime::Status::kTime) ask.gap = gap.seconds;
  if (gap_bad) ask.gap_problem = "\"" + q.gap_text + "\" is not a pause. " + kPauseRule;
  ask.stop = whole_number(q.stop_text, 0, kMostStop);
  ask.best = whole_number(q.best_text, 1, kMostBest);
  if (!ask.window_problem.empty()) {
    ask.problem = ask.window_problem;
  } else if (gap_bad) {
    ask.problem = kPauseRule;
  } else if (ask.stop < 0) {
    ask.problem = "Stop after: a whole number of plans, 0 for no limit.";
  } else if (q.best && ask.best < 0) {
    // The count of the best is read in any case but matters only when the question asks for it, so
    // a stray text in that box does not block other questions.
    ask.problem = "How many of the best: a whole number from 1 up.";
  }
  return ask;
}

TypedTitle read_typed_title(std::string_view text) {
  TypedTitle out;
  out.title.assign(text);
  std::replace(out.title.begin(), out.title.end(), '\r', ' ');
  std::replace(out.title.begin(), out.title.end(), '\n', ' ');
  const std::size_t marks = out.title.find_first_not_of('*');
  // Must be read before the marks are erased. "**Song" gives "Song", required; a text of nothing
  // but '*' gives "Untitled", also required.
  out.required = !out.title.empty() && out.title[0] == '*';
  out.title.erase(0, marks == std::string::npos ? out.title.size() : marks);
  if (out.title.empty()) out.title = "Untitled";
  return out;
}

std::string song_time_problem(std::string_view text) {
  switch (read_typed_time(text).status) {
    case TypedTime::Status::kTime:
      return "";
    case TypedTime::Status::kEmpty:
      return std::string("A time is needed. ") + kTimeRule;
    case TypedTime::Status::kNotATime:
      break;
  }
  // What the program makes of that line in a song list, by its own reader.
  std::istringstream in("0\n0:00\n0:00\nSong\n" + std::string(text) + "\n");
  SongList list;
  read_song_list(in, list);
  const TimeValue read = list.number_of_songs >= 1 ? list.All_Songs[1].SecondsDuration : 0;
  return "\"" + std::string(text) + "\" is not a time. " + kTimeRule +
         " Left so, the program would read it as " + format_total_time(read) + ".";
}

namespace {

// "1,234 songs": a count as the page writes it, with the word for one or
// for more.
std::string counted(std::int64_t n, const char* one, const char* many) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  // Works from the right, so places still to be visited do not shift: "1234567" becomes
  // "1234,567", then "1,234,567". The sign is kept out so that it is not counted as a digit.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return (n < 0 ? "-" : "") + digits + " " + (n == 1 ? one : many);
}

}  // namespace

std::vector<PageMessage> list_read_messages(std::int64_t songs, const ListExtras& extras) {
  std::vector<PageMessage> messages;
  messages.push_back({counted(songs, "song", "songs") + " read from the list.", false});
  if (extras.unread_lines > 0) {
    messages.push_back({"The list ends at the empty line " + std::to_string(extras.end_line) +
                            "; " + counted(extras.unread_lines, "line", "lines") + " after it " +
                            (extras.unread_lines == 1 ? "was" : "were") +
                            " not read. An empty line ends a song list.",
                        true});
  }
  if (extras.sources_status == SourcesStatus::kOk) {
    const std::int64_t kept = static_cast<std::int64_t>(extras.sources.size());
    // Cannot fall below zero when `songs` is the count of the same list, since accepted sources
    // have rising numbers within it.
    const std::int64_t typed = songs - kept;
    const std::string who = typed ? counted(kept, "song keeps", "songs keep") + " the path of " +
                                        (kept == 1 ? "its file" : "their files") + " (" +
                                        counted(typed, "song was", "songs were") + " typed in)"
                                  : std::string("Each song keeps the path of its file");
    messages.push_back({who + "; choose the folder again to link them.", false});
  }
  if (extras.sources_status == SourcesStatus::kBad) {
    messages.push_back(
        {"The song sources after the list were not used: " + extras.sources_error, true});
  }
  return messages;
}

std::string saved_files_stem(std::string_view list_name) {
  // Only the last extension goes: "tape.list.txt" gives "tape.list". A name without a dot is kept
  // whole, and ".txt" leaves nothing and becomes "songs".
  const std::string_view stem = list_name.substr(0, list_name.rfind('.'));
  return stem.empty() ? "songs" : std::string(stem);
}

std::string songs_problem(std::int64_t songs, std::int64_t bad_time) {
  if (songs <= 0) return "There are no songs to plan.";
  if (bad_time > 0) {
    return "The time of song " + std::to_string(bad_time) +
           " is not a time; mend the marked box first.";
  }
  return "";
}

// Does not judge whether a plan is out of date: the caller calls it once it has decided to refuse,
// and any number above 0 gets that wording.
std::string plan_files_refusal(std::int64_t number) {
  if (number <= 0) return "No plan is chosen: plan the tape and choose a plan first.";
  return "Plan " + std::to_string(number) +
         " is out of date: the songs or the question changed after it was made. Plan the "
         "tape again.";
}

std::vector<std::string> page_command_line(const PageRun& run) {
  const PageAsk ask = read_page_question(run.boxes);
  std::vector<std::string> args;
  if (run.short_form) args.push_back("/s");
  // A valid count is written from its parsed value, so " 007 " becomes "--best=7".
  if (run.boxes.best) {
    args.push_back("--best=" + (ask.best > 0 ? std::to_string(ask.best)
                                             : std::string(trimmed(run.boxes.best_text))));
  }
  if (run.count) args.push_back("--count");
  // A refused pause leaves ask.gap at 0, so the problem has to be tested first, or the bad text
  // would be dropped silently. "0:04" is written as "--gap=4", "1.5" stays "--gap=1.5".
  if (!ask.gap_problem.empty()) {
    args.push_back("--gap=" + std::string(trimmed(run.boxes.gap_text)));
  } else if (ask.gap != 0) {
    args.push_back("--gap=" + std::to_string(ask.gap));
  }
  if (run.sides) args.push_back("--sides");
  if (run.sides && run.in_order) args.push_back("--in-order");
  std::vector<std::string> albums;
  for (const PageRun::Song& song : run.songs) albums.push_back(song.album);
  std::vector<SongRange> together;
  if (std::any_of(albums.begin(), albums.end(), [](const std::string& a) { return !a.empty(); })) {
    for (const SongRange& range : album_runs(albums)) {
      // Song ranges count from 1 and the vector from 0, hence the minus one; the first song's
      // album stands for the whole run.
      const std::string& album = albums[static_cast<std::size_t>(range.first) - 1];
      if (range.last > range.first && std::find(run.kept_albums.begin(), run.kept_albums.end(),
                                                album) != run.kept_albums.end()) {
        together.push_back(range);
      }
    }
  }
  // "1-9,10-14", as the options take song numbers and ranges.
  if (!together.empty()) args.push_back("--together=" + song_ranges_text(together, ","));
  for (char side : {'A', 'B'}) {
    std::vector<SongRange> pinned;
    for (std::size_t i = 0; i < run.songs.size(); ++i) {
      const int number = static_cast<int>(i + 1);
      if (run.songs[i].side == side) pinned.push_back({number, number});
    }
    if (!pinned.empty()) {
      args.push_back(std::string("--side-") + static_cast<char>(side - 'A' + 'a') + "=" +
                     song_ranges_text(pinned, ","));
    }
  }
  return args;
}

std::string plan_side_refusal(std::int64_t number, int sides, std::string_view given) {
  return "Plan " + std::to_string(number) + " has no side " + std::string(given) +
         (sides > 1 ? ": its sides are 0 (A) and 1 (B)." : ": its one side is 0.");
}

TagLength length_from_tags(std::int64_t samples, std::int64_t rate, double duration) {
  TagLength out;
  if (samples > 0 && samples <= kMostSamples && rate > 0 && rate <= kMostSampleRate) {
    out.found = true;
    out.seconds = seconds_rounded_up(samples, rate);
    // Taken from the samples directly, not from the rounded seconds, so the milliseconds keep
    // their finer value.
    out.length_ms = milliseconds_rounded_up(samples, rate);
  } else if (duration > 0 && duration < 1e12) {
    // Rounding to the microsecond first keeps the tiny error of a float from adding a millisecond:
    // 0.30000000000000004 gives 300000 and then 300 ms, while 3.0004 gives 3000400 and is rounded
    // up to 3001 ms.
    const std::int64_t microseconds = std::llround(duration * 1e6);
    out.found = true;
    out.length_ms = (microseconds + 999) / 1000;
    out.seconds = seconds_rounded_up(out.length_ms);
  }
  return out;
}

}  // namespace reelcalc
