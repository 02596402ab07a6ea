/*
 * Writes and reads a block of tab-separated lines that tells where each song of a list comes from,
 * and checks it against that list. song_sources_text writes a header and one line per source.
 * read_song_sources looks for a header, which settles the columns that follow, and passes the
 * lines after it, up to an empty one, to read_source_line, which takes fields off the front until
 * only the title is left. Percent-encoding keeps tabs and line feeds out of paths, URLs and
 * albums, but titles are written as they are. sources_match_list compares sources and songs by
 * position.
 */
#include "text/song_sources.h"

#include <algorithm>
#include <cstddef>

#include "text/ascii_text.h"
#include "text/decimal.h"

namespace reelcalc {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// '%' is not among the kept characters, so a '%' in a file name becomes "%25" and decodes back to
// itself; '/' is kept, so the folders stay apart. Bytes from 0x80 up are escaped one by one.
bool stays_in_path(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  for (char kept : std::string_view("-._~!$&'()*+,;=:@/")) {
    if (c == static_cast<unsigned char>(kept)) return true;
  }
  return false;
}

// The bytes that cannot stand in a URL, or would split the line into fields.
bool stays_in_url(unsigned char c) { return c > 0x20 && c < 0x7F; }

template <typename Keep>
std::string encoded(std::string_view text, Keep keep) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, a byte such as 0xC3 would be negative and its shift would index before
    // kHexDigits; as unsigned it gives 'C' and '3'.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (keep(byte)) {
      out += c;
    } else {
      out += '%';
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0xF];
    }
  }
  return out;
}

// Takes the field up to the next tab off the front of line; false when no
// tab follows it.
bool take_field(std::string_view& line, std::string_view* field) {
  std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return false;
  *field = line.substr(0, tab);
  line.remove_prefix(tab + 1);
  return true;
}

// An album stands as written but for what would break the line or read
// as an escape.
bool stays_in_album(unsigned char c) { return c >= 0x20 && c != 0x7F && c != '%'; }

struct BlockHeader {
  bool with_lengths = false;
  bool with_albums = false;
  SourcesBase base = SourcesBase::kListFolder;
};

// A length of up to 12 digits: over 30 years, far past any song, and no
// sum of 99 of them can overflow.
constexpr std::size_t kMaxLengthDigits = 12;

// The block's first line: which of the headers it is. False for any other line.
bool read_header(std::string_view line, BlockHeader* header) {
  if (line == kSourcesHeader) {
    *header = {false, false, SourcesBase::kListFolder};
  } else if (line == kSourcesHeaderFromListFolder) {
    *header = {true, false, SourcesBase::kListFolder};
  } else if (line == kSourcesHeaderFromWorkingFolder) {
    *header = {true, false, SourcesBase::kWorkingFolder};
  } else if (line == kSourcesHeaderWithAlbumsFromListFolder) {
    *header = {true, true, SourcesBase::kListFolder};
  } else if (line == kSourcesHeaderWithAlbumsFromWorkingFolder) {
    *header = {true, true, SourcesBase::kWorkingFolder};
  } else {
    return false;
  }
  return true;
}

// One line of the block after its first; false with the reason.
bool read_source_line(std::string_view line, bool with_length, bool with_album, SongSource* source,
                      std::string* why) {
  // The fields come in the order number, kind, location, start and end (a track), length and album
  // (where the header has them), title. These views point into the caller's text. On failure
  // *source may be partly filled.
  std::string_view number, kind, location;
  if (!take_field(line, &number) || !take_field(line, &kind) || !take_field(line, &location)) {
    *why = with_length ? "it is not a song's number, its kind, where it is, its length and its "
                         "title, apart by tabs"
                       : "it is not a song's number, its kind, where it is and its title, apart "
                         "by tabs";
    return false;
  }
  std::int64_t value = 0;
  if (!read_digits(number, 2, &value) || value < 1) {
    *why = "it does not start with a song number from 1 to 99";
    return false;
  }
  source->number = static_cast<int>(value);
  if (kind == "file" || kind == "track") {
    source->kind = kind == "file" ? SongSource::Kind::kFile : SongSource::Kind::kTrack;
    if (location.empty()) {
      *why = "the path is empty";
      return false;
    }
    if (!percent_decoded(location, &source->location)) {
      *why = "the path has a '%' without two hex digits after it";
      return false;
    }
    // Checked after decoding, since "%00" in the line turns into a NUL only then.
    if (source->location.find('\0') != std::string::npos) {
      *why = "the path holds a NUL byte, which no file name can";
      return false;
    }
  } else if (kind == "url") {
    source->kind = SongSource::Kind::kUrl;
    if (location.empty()) {
      *why = "the URL is empty";
      return false;
    }
    // Kept with its escapes, unlike a path: decoding "%2F" into '/' could change what the URL
    // names.
    source->location = std::string(location);
  } else {
    *why = "its kind is none of file, track and url";
    return false;
  }
  if (source->kind == SongSource::Kind::kTrack) {
    std::string_view start, end;
    if (!take_field(line, &start) || !take_field(line, &end) ||
        !read_cue_time(start, &source->start_frames) || !read_cue_time(end, &source->end_frames)) {
      *why = "a track needs its start and its end as minutes:seconds:frames";
      return false;
    }
    if (source->end_frames <= source->start_frames) {
      *why = "the track ends before it starts";
      return false;
    }
  }
  if (with_length) {
    std::string_view length;
    if (!take_field(line, &length) || !read_digits(length, kMaxLengthDigits, &source->length_ms)) {
      *why = "its length is not a whole number of milliseconds (0 for none) before its title";
      return false;
    }
  }
  if (with_album) {
    std::string_view album;
    if (!take_field(line, &album) || !percent_decoded(album, &source->album)) {
      *why = "its album is missing before its title, or has a '%' without two hex digits after it";
      return false;
    }
    // Set even for an empty album, which tells it from a block without an album column.
    source->has_album = true;
  }
  // The title comes last and is whatever is left, so it may hold tabs itself.
  source->title = std::string(line);
  return true;
}

// The title line as the list holds it, for comparing: without its line end
// and without the '*' that marks a required song.
std::string_view bare_title(std::string_view title) {
  if (!title.empty() && title.back() == '\n') title.remove_suffix(1);
  if (!title.empty() && title.front() == '*') title.remove_prefix(1);
  return title;
}

// "song 3 of the list (Blue Moon)"
std::string list_song(int number, std::string_view title) {
  std::string text = "song ";
  append_decimal(text, std::int64_t{number});
  text += " of the list (";
  text += bare_title(title);
  text += ')';
  return text;
}

}  // namespace

// Without a tag the last folder of the path stands in: "Jazz/Live/01.flac" gives "Live". A path
// without a folder, or directly under the root, gives an empty string.
std::string album_or_folder(std::string_view tag, std::string_view path) {
  if (!tag.empty()) return std::string(tag);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  std::string_view folder = path.substr(0, slash);
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  const std::size_t before = folder.rfind('/');
  std::string_view name = before == std::string_view::npos ? folder : folder.substr(before + 1);
  return name == "." || name == ".." ? "" : std::string(name);
}

bool is_sources_header(std::string_view line) {
  BlockHeader header;
  return read_header(line, &header);
}

std::string percent_encoded(std::string_view path) { return encoded(path, stays_in_path); }

bool percent_decoded(std::string_view text, std::string* bytes) {
  bytes->clear();
  bytes->reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *bytes += text[i];
      continue;
    }
    // Both digits must lie inside the text, so "%4" at its end fails without a read past it; "%4A"
    // gives 4 * 16 + 10 = 74, the letter J. On false, *bytes holds what was decoded before the bad
    // escape.
    const int high = i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
    const int low = high >= 0 ? hex_value(text[i + 2]) : -1;
    if (low < 0) return false;
    *bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

std::string song_sources_text(const std::vector<SongSource>& sources, SourcesBase base,
                              bool albums) {
  // Each of these headers announces a length, as the loop writes one for every source, 0 included.
  // Header and columns have to change together, or a length would be read as part of the title.
  std::string text(
      base == SourcesBase::kWorkingFolder
          ? (albums ? kSourcesHeaderWithAlbumsFromWorkingFolder : kSourcesHeaderFromWorkingFolder)
          : (albums ? kSourcesHeaderWithAlbumsFromListFolder : kSourcesHeaderFromListFolder));
  text += '\n';
  for (const SongSource& source : sources) {
    append_decimal(text, std::int64_t{source.number});
    switch (source.kind) {
      case SongSource::Kind::kFile:
        text += "\tfile\t";
        text += percent_encoded(source.location);
        break;
      case SongSource::Kind::kTrack:
        text += "\ttrack\t";
        text += percent_encoded(source.location);
        text += '\t';
        text += cue_time_text(source.start_frames);
        text += '\t';
        text += cue_time_text(source.end_frames);
        break;
      case SongSource::Kind::kUrl:
        text += "\turl\t";
        text += encoded(source.location, stays_in_url);
        break;
    }
    text += '\t';
    append_decimal(text, source.length_ms);
    text += '\t';
    if (albums) {
      text += encoded(source.album, stays_in_album);
      text += '\t';
    }
    text += source.title;
    text += '\n';
  }
  return text;
}

SourcesStatus read_song_sources(std::string_view rest, std::vector<SongSource>* sources,
                                std::string* error, SourcesBase* base) {
  sources->clear();
  if (base != nullptr) *base = SourcesBase::kListFolder;
  bool in_block = false;
  BlockHeader header;
  std::int64_t line_number = 0;
  // Lines before the first header are passed over. A last line without '\n' ends at rest.size(),
  // and begin then goes one past it, which ends the loop.
  for (std::size_t begin = 0; begin < rest.size();) {
    std::size_t end = rest.find('\n', begin);
    if (end == std::string_view::npos) end = rest.size();
    // Carriage returns are dropped wherever they stand, as the list's
    // reader drops them, so that a title reads as it does in the list.
    std::string line(rest.substr(begin, end - begin));
    begin = end + 1;
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    if (!in_block) {
      in_block = read_header(line, &header);
      if (in_block && base != nullptr) *base = header.base;
      continue;
    }
    ++line_number;
    if (line.empty()) break;
    SongSource source;
    std::string why;
    if (!read_source_line(line, header.with_lengths, header.with_albums, &source, &why)) {
      *error = "line ";
      append_decimal(*error, line_number + 1);
      *error += ": ";
      *error += why;
      return SourcesStatus::kBad;
    }
    sources->push_back(std::move(source));
  }
  // A header with no lines after it is still a block: kOk with no sources, which
  // sources_match_list accepts only for an empty list.
  return in_block ? SourcesStatus::kOk : SourcesStatus::kNone;
}

bool sources_match_list(const SongList& list, const std::vector<SongSource>& sources,
                        std::string* error) {
  const int songs = list.number_of_songs;
  const int named = static_cast<int>(sources.size());
  // Songs are compared before the counts, so that a difference is reported where it starts: if
  // song 2 of 3 is taken out of the list, title 2 fails to match before 3 is held against 2.
  // All_Songs[0] is a placeholder, so song n pairs with sources[n - 1].
  for (int number = 1; number <= songs && number <= named; ++number) {
    const SongSource& source = sources[number - 1];
    const std::string_view title = list.All_Songs[number].Title;
    if (source.number != number) {
      *error = "the song sources name song ";
      append_decimal(*error, std::int64_t{source.number});
      *error += " where " + list_song(number, title) + " should be";
      return false;
    }
    // The '*' is left out on both sides, so marking a song as required in the list does not break
    // the match.
    if (bare_title(source.title) != bare_title(title)) {
      *error = list_song(number, title) + " does not match the song sources, which name ";
      *error += bare_title(source.title);
      return false;
    }
  }
  if (named > songs) {
    *error = "the song sources name ";
    append_decimal(*error, std::int64_t{named});
    *error += " songs, but the list has ";
    append_decimal(*error, std::int64_t{songs});
    return false;
  }
  // Every source has matched by now, so the first song without one is named + 1, which exists
  // because named < songs.
  if (named < songs) {
    *error = list_song(named + 1, list.All_Songs[named + 1].Title) + " is not in the song sources";
    return false;
  }
  return true;
}

}  // namespace reelcalc
