// The song list: the text file that gives the stop count, the time window
// and the songs, and the table read from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "core/song_list.h"

namespace reelcalc {

// The most bytes of a song list that are read: an endless or huge input
// (a device, a pipe that never ends) is refused rather than held in memory.
constexpr std::size_t kMaxListBytes = std::size_t{64} << 20;

enum class ReadStatus {
  kOk,
  kTooManySongs,  // a title line beyond the kMaxSongs-th song
  kReadError,     // reading the stream failed; the stream buffer holds the reason
  kTooLarge,      // the list goes on past kMaxListBytes
};

// Reads a song list from `in` into `list`.
//
// The file, line by line:
//   1        the stop count, as a leading whole number ("25")
//   2, 3     the lower and the upper limit ("45:00", "46:30"); the text up to
//            the first blank is shown in the report, trailing notes are ignored
//   4, 6...  a song's title line; a leading '*' marks a required song
//   5, 7...  that song's playing time ("3:45", or "3.45")
// The list ends at a title position holding an empty line (or any line of a
// single character), or at the end of the file; nothing after it is read.
//
// Lines are read as DOS text: carriage returns are dropped wherever they
// stand, a Ctrl-Z byte ends the file, and a UTF-8 byte-order mark at the very
// start is skipped. Lines are kept whole whatever their length, up to
// kMaxListBytes for the whole list. A limit or
// duration line missing at the end of the file takes the text of the line
// read before it, as it stands after that line's own edits.
ReadStatus read_song_list(std::istream& in, SongList& list);

// As above, and `rest` receives the bytes after the line that ends the list,
// as they stand, up to a Ctrl-Z or the end of the input (kMaxListBytes for
// the whole input still holds): where reelcalc-list writes the song
// sources. It is empty when the list ends at the end of the input.
ReadStatus read_song_list(std::istream& in, SongList& list, std::string* rest);

}  // namespace reelcalc
