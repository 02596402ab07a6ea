/*
 * Turns the tape-shaping arguments into ranges of song numbers inside a SearchRequest and refuses
 * combinations that cannot hold. The work runs in three stages that share request.constraints:
 * read_tape_option takes one argument at a time, tape_options_conflict compares the options once
 * all are read, and resolve_tape_options checks them against the list. The album flag stays apart
 * until that last stage, where album_ranges reads the song sources and album_runs turns equal
 * neighbours into ranges. Failures travel as message text, so a caller must look at the error as
 * well as the result.
 */
#include "text/tape_options.h"

#include <algorithm>
#include <cstdint>

#include "text/report.h"
#include "text/song_sources.h"

namespace reelcalc {
namespace {

// A song number: digits only, from 1 up (past 99 it stays above any list).
bool read_song_number(std::string_view text, int* number) {
  // Nine digits at most keep the value within 999999999, so the int below cannot overflow. Leading
  // zeros count as digits: "007" is 7.
  if (text.empty() || text.size() > 9) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1) return false;
  *number = value;
  return true;
}

// Matches only when '=' follows the name directly, and leaves *value alone otherwise. "--side-a="
// matches with an empty value, which read_song_ranges then refuses.
bool value_of(std::string_view arg, std::string_view name, std::string_view* value) {
  if (arg.size() < name.size() + 1 || arg.compare(0, name.size(), name) != 0 ||
      arg[name.size()] != '=') {
    return false;
  }
  *value = arg.substr(name.size() + 1);
  return true;
}

std::string song_text(int number) { return "song " + std::to_string(number); }

// Each song's pin: kOnA, kOnB, or 0.
std::vector<std::uint8_t> pins_of(const TapeConstraints& c, int songs) {
  // Indexed by song number, so slot 0 stays unused.
  std::vector<std::uint8_t> pins(static_cast<std::size_t>(songs) + 1, 0);
  for (const SongRange& r : c.side_a) {
    for (int k = r.first; k <= r.last && k <= songs; ++k) pins[k] |= kOnA;
  }
  for (const SongRange& r : c.side_b) {
    for (int k = r.first; k <= r.last && k <= songs; ++k) pins[k] |= kOnB;
  }
  return pins;
}

// Gives 0 for no ranges, so an option that was not given passes the check against the list's
// length.
int last_song_named(const std::vector<SongRange>& ranges) {
  int last = 0;
  for (const SongRange& r : ranges) last = std::max(last, r.last);
  return last;
}

}  // namespace

// On failure *ranges may hold the items read before the bad one, so callers use it only after
// true.
bool read_song_ranges(std::string_view text, std::vector<SongRange>* ranges) {
  ranges->clear();
  if (text.empty()) return false;
  for (std::size_t begin = 0;;) {
    std::size_t comma = text.find(',', begin);
    // After a trailing comma begin equals the text's size, so the item is empty and
    // read_song_number refuses it: "1," fails.
    std::string_view item = text.substr(
        begin, comma == std::string_view::npos ? std::string_view::npos : comma - begin);
    SongRange range;
    const std::size_t dash = item.find('-');
    if (dash == std::string_view::npos) {
      if (!read_song_number(item, &range.first)) return false;
      range.last = range.first;
    } else if (!read_song_number(item.substr(0, dash), &range.first) ||
               !read_song_number(item.substr(dash + 1), &range.last) || range.last < range.first) {
      return false;
    }
    ranges->push_back(range);
    if (comma == std::string_view::npos) return true;
    begin = comma + 1;
  }
}

std::vector<SongRange> merged_ranges(std::vector<SongRange> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const SongRange& a, const SongRange& b) { return a.first < b.first; });
  std::vector<SongRange> merged;
  for (const SongRange& r : ranges) {
    // The + 1 joins ranges that only touch: "5,1-3,4" sorts to 1-3, 4, 5 and grows to 1-4, then
    // 1-5. Taking the larger end keeps 1-9 whole when 3-4 follows it.
    if (!merged.empty() && r.first <= merged.back().last + 1) {
      merged.back().last = std::max(merged.back().last, r.last);
    } else {
      merged.push_back(r);
    }
  }
  return merged;
}

// True means the argument was one of these options, even when its value was bad; the caller tells
// the two apart by `error`, which is left untouched on success.
bool read_tape_option(std::string_view arg, SearchRequest& request, bool& albums,
                      std::string& error) {
  TapeConstraints& c = request.constraints;
  std::string_view value;
  const std::string shown(arg);
  if (arg == "--in-order") {
    c.in_order = true;
  } else if (arg == "--albums") {
    albums = true;
  } else if (value_of(arg, "--in-order", &value) || value_of(arg, "--albums", &value)) {
    error = "bad option " + shown + ": " + shown.substr(0, shown.find('=')) + " takes no value";
  } else if (value_of(arg, "--together", &value) || arg == "--together") {
    std::vector<SongRange> ranges;
    if (!read_song_ranges(value, &ranges)) {
      error = "bad option " + shown +
              ": --together=RANGES needs song numbers or ranges apart by commas, as in 1-9,10-14";
      return true;
    }
    // Once sorted by start, comparing neighbours is enough to find an overlap. Ranges that touch
    // stay apart, since each is a group of its own: 1-9,10-14 is two groups, while 1-5,5-9 is
    // refused.
    std::sort(ranges.begin(), ranges.end(),
              [](const SongRange& a, const SongRange& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < ranges.size(); ++i) {
      if (ranges[i].first <= ranges[i - 1].last) {
        error = "bad option " + shown + ": the ranges " + song_ranges_text({ranges[i - 1]}) +
                " and " + song_ranges_text({ranges[i]}) + " overlap";
        return true;
      }
    }
    // A repeated --together replaces the earlier one, whereas repeated side lists add up.
    c.together = ranges;
  } else if (value_of(arg, "--side-a", &value) || arg == "--side-a" ||
             value_of(arg, "--side-b", &value) || arg == "--side-b") {
    const bool side_a = arg.compare(0, 8, "--side-a") == 0;
    std::vector<SongRange> ranges;
    if (!read_song_ranges(value, &ranges)) {
      error = "bad option " + shown + ": " + (side_a ? "--side-a" : "--side-b") +
              "=LIST needs song numbers or ranges apart by commas, as in 1,14";
      return true;
    }
    std::vector<SongRange>& pins = side_a ? c.side_a : c.side_b;
    pins.insert(pins.end(), ranges.begin(), ranges.end());
    pins = merged_ranges(pins);
  } else {
    return false;
  }
  return true;
}

std::string tape_options_conflict(const SearchRequest& request, bool albums) {
  const TapeConstraints& c = request.constraints;
  if (c.in_order && !request.sides) return "--in-order needs --sides";
  if (!c.side_b.empty() && !request.sides) return "--side-b=LIST needs --sides";
  if (albums && !c.together.empty()) return "--albums and --together cannot be given together";
  for (const SongRange& a : c.side_a) {
    for (const SongRange& b : c.side_b) {
      // Two ranges share a song when each starts no later than the other ends. The first shared
      // song is the later start: 3-8 and 5-10 meet at song 5.
      if (a.first <= b.last && b.first <= a.last) {
        return song_text(std::max(a.first, b.first)) +
               " cannot be on both sides: --side-a and --side-b both name it";
      }
    }
  }
  return "";
}

bool album_ranges(const SongList& list, std::string_view rest, std::vector<SongRange>* ranges,
                  std::string& error) {
  std::vector<SongSource> sources;
  std::string why;
  const SourcesStatus status = read_song_sources(rest, &sources, &why);
  if (status == SourcesStatus::kBad) {
    error = "--albums cannot read the song sources after the list: " + why;
    return false;
  }
  // The test for empty sources matters because all_of is true for no elements. A list without a
  // block also ends up here.
  const bool named =
      status == SourcesStatus::kOk && !sources.empty() &&
      std::all_of(sources.begin(), sources.end(), [](const SongSource& s) { return s.has_album; });
  if (!named) {
    error =
        "--albums needs a list whose song sources name each song's album, as reelcalc-list "
        "writes them";
    return false;
  }
  // This has to come before the loop below, which takes song k's album from sources[k - 1] and so
  // relies on one source for each song, in order.
  if (!sources_match_list(list, sources, &why)) {
    error = "--albums cannot use the song sources after the list: " + why;
    return false;
  }
  std::vector<std::string> albums;
  for (int k = 1; k <= list.number_of_songs; ++k) {
    albums.push_back(sources[static_cast<std::size_t>(k) - 1].album);
  }
  *ranges = album_runs(albums);
  return true;
}

std::vector<SongRange> album_runs(const std::vector<std::string>& albums) {
  std::vector<SongRange> runs;
  for (std::size_t i = 0; i < albums.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    // A run exists only after the first song, so albums[i - 1] is in range. Only neighbours join:
    // X, X, "", "", X gives 1-2, 3, 4 and 5.
    if (!runs.empty() && !albums[i].empty() && albums[i] == albums[i - 1]) {
      runs.back().last = k;
    } else {
      runs.push_back({k, k});
    }
  }
  return runs;
}

// Call after tape_options_conflict, which refuses --albums beside --together; here the album
// ranges overwrite c.together.
bool resolve_tape_options(const SongList& list, std::string_view rest, bool albums,
                          SearchRequest& request, std::string& error) {
  TapeConstraints& c = request.constraints;
  if (albums) {
    if (!album_ranges(list, rest, &c.together, error)) return false;
    request.together_from_albums = true;
  }
  if (!c.any()) return true;
  const int n = list.number_of_songs;
  // Holds references, so the loop sees the ranges that the albums have just filled in.
  struct Named {
    const char* option;
    const std::vector<SongRange>& ranges;
  } named[] = {{"--together", c.together}, {"--side-a", c.side_a}, {"--side-b", c.side_b}};
  for (const Named& option : named) {
    const int last = last_song_named(option.ranges);
    if (last > n) {
      error = std::string(option.option) + " names " + song_text(last) + ", past the list's " +
              std::to_string(n) + (n == 1 ? " song" : " songs");
      return false;
    }
  }
  if (!all_times_non_negative(list)) {
    error =
        "--in-order, --together, --albums, --side-a and --side-b need playing times of zero "
        "or more";
    return false;
  }
  // The length check above bounds the loop below: pins has n + 1 entries, and no range in
  // c.together ends past n.
  const std::vector<std::uint8_t> pins = pins_of(c, n);
  for (const SongRange& r : c.together) {
    // Each holds the first song of the range pinned to that side, 0 for none. With 3-7 together, 6
    // on side A and 4 on side B, the message names songs 4 and 6, smaller first.
    int on_a = 0, on_b = 0;
    for (int k = r.first; k <= r.last; ++k) {
      if (pins[k] == kOnA && on_a == 0) on_a = k;
      if (pins[k] == kOnB && on_b == 0) on_b = k;
    }
    if (on_a != 0 && on_b != 0) {
      error = "songs " + std::to_string(std::min(on_a, on_b)) + " and " +
              std::to_string(std::max(on_a, on_b)) + " are kept together (" +
              song_ranges_text({r}) + ") but pinned to different sides";
      return false;
    }
  }
  return true;
}

}  // namespace reelcalc
