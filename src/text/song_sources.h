// The song sources: where each song of a list came from and how long it
// plays, written by reelcalc-list after the empty line that ends the list,
// where the list's reader never looks. reelcalc reads them to write a
// plan's playlists and to check the list's times against the songs.
//
// The block, after the list:
//
//   Song sources written by reelcalc-list, with lengths, paths from BASE:
//   NUMBER TAB file TAB PATH TAB LENGTH TAB TITLE
//   NUMBER TAB track TAB PATH TAB START TAB END TAB LENGTH TAB TITLE
//   NUMBER TAB url TAB URL TAB LENGTH TAB TITLE
//
// BASE is "the list's folder" or "the working folder" (see SourcesBase).
// The block starts at that first line, wherever it stands after the list,
// and holds one line for each song, in the list's order:
//   NUMBER  the song's number in the list (1, 2, ...)
//   file    the song is the whole audio file at PATH
//   track   the song is the part of the audio file at PATH from START to
//           END (a CUE sheet's track), each as minutes:seconds:frames with
//           75 frames a second, as a CUE sheet writes its INDEX ("03:12:40")
//   url     the song is the stream at URL (a playlist entry that names no
//           file on this machine)
//   LENGTH  how long the song plays, in milliseconds rounded up, up to 12
//           digits; 0 where it is not known
//   TITLE   the song's title line as the list holds it (a leading '*'
//           included): the rest of the line, whatever it holds
// PATH is percent-encoded as in a file:// URL, so that any name survives
// (tabs, line feeds, bytes that are not UTF-8): every byte but the letters,
// the digits and - . _ ~ ! $ & ' ( ) * + , ; = : @ / is written as '%' and
// two hex digits. It is absolute, or relative to BASE. A URL has the bytes
// below 0x21, DEL and those from 0x80 up so encoded, and stands otherwise
// as written. Carriage returns are dropped wherever they stand, as in the
// list; the block ends at an empty line or the end of the input, and
// nothing after it is read.
//
// A block whose header says "with lengths and albums" holds one more field
// before TITLE, the song's album: its album tag, else the name of the
// folder it comes from ("" where neither is known), with '%', the bytes
// below 0x20 and DEL percent-encoded:
//   NUMBER TAB file TAB PATH TAB LENGTH TAB ALBUM TAB TITLE
//   (and likewise for track and url)
// reelcalc --albums keeps each run of songs of one album together.
//
// A block whose first line is "Song sources written by reelcalc-list:"
// has no LENGTH field (every length reads as 0), and its paths start from
// the list's folder; such a block reads as well, so that every list with
// sources makes playlists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/song_list.h"
#include "text/cue_time.h"

namespace reelcalc {

// The first line of a block without lengths, its paths from the list's folder.
constexpr std::string_view kSourcesHeader = "Song sources written by reelcalc-list:";
// The first lines of a block with lengths.
constexpr std::string_view kSourcesHeaderFromListFolder =
    "Song sources written by reelcalc-list, with lengths, paths from the list's folder:";
constexpr std::string_view kSourcesHeaderFromWorkingFolder =
    "Song sources written by reelcalc-list, with lengths, paths from the working folder:";

// The first lines of a block with lengths and albums.
constexpr std::string_view kSourcesHeaderWithAlbumsFromListFolder =
    "Song sources written by reelcalc-list, with lengths and albums, paths from the list's "
    "folder:";
constexpr std::string_view kSourcesHeaderWithAlbumsFromWorkingFolder =
    "Song sources written by reelcalc-list, with lengths and albums, paths from the working "
    "folder:";

// A song's album as reelcalc-list records it: its album tag, else the name
// of the folder its path names ("" for a path without one, or one that
// ends in . or ..).
std::string album_or_folder(std::string_view tag, std::string_view path);

// Whether line (without its line end) opens a block, of any of the headers.
bool is_sources_header(std::string_view line);

struct SongSource {
  enum class Kind { kFile, kTrack, kUrl };
  int number = 0;
  Kind kind = Kind::kFile;
  // The path as the file system names it (decoded), or the URL as written.
  std::string location;
  std::int64_t start_frames = 0;  // with kTrack: the part of the file it plays
  std::int64_t end_frames = 0;
  std::string title;  // the list's title line, without its line end
  // How long the song plays, in milliseconds rounded up; 0 where the block
  // does not say (blocks without lengths).
  std::int64_t length_ms = 0;
  // The song's album, where the block has them (has_album).
  bool has_album = false;
  std::string album;
};

// Where a block's relative paths start from: the list file's folder, or
// the working folder of the run that wrote the list to standard output.
enum class SourcesBase { kListFolder, kWorkingFolder };

// path with every byte but the letters, the digits and
// -._~!$&'()*+,;=:@/ written as %XX (upper-case hex).
std::string percent_encoded(std::string_view path);

// The bytes that %XX stands for (either case); false, with `bytes`
// incomplete, for a '%' without two hex digits after it.
bool percent_decoded(std::string_view text, std::string* bytes);

// The block for the sources given, with their lengths (and with_albums,
// their albums) and paths from `base`, from its first line to its last
// line end.
std::string song_sources_text(const std::vector<SongSource>& sources,
                              SourcesBase base = SourcesBase::kListFolder,
                              bool with_albums = false);

enum class SourcesStatus {
  kNone,  // the bytes hold no block
  kOk,
  kBad,  // a block that cannot be read; the error tells the line and why
};

// Reads the block from what follows the list (read_song_list's `rest`),
// and, into *base where given, where its relative paths start from. A line
// that is not NUMBER, a kind, its fields (LENGTH where the header says)
// and a title, a NUMBER outside 1 to 99, a PATH that is empty, badly
// encoded or holds a NUL byte, or a track whose END is not past its START
// is kBad, with `error` saying which line (counted from the block's first)
// and what is wrong.
SourcesStatus read_song_sources(std::string_view rest, std::vector<SongSource>* sources,
                                std::string* error, SourcesBase* base = nullptr);

// Whether sources name every song of the list in order, each by its
// number and its title line (a leading '*' does not count, so that a song
// marked as required later still matches); else false with the message.
bool sources_match_list(const SongList& list, const std::vector<SongSource>& sources,
                        std::string* error);

}  // namespace reelcalc
