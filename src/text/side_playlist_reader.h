// Reading back a side's playlist as side_playlist_text writes it: its
// songs, the pause between them, the part of its file each CUE track plays
// and the side's window, so that the side can be rendered as planned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/side_playlist_writer.h"

namespace reelcalc {

// A CUE track without an end plays to its file's end.
constexpr std::int64_t kToFileEnd = -1;

// Reads a side playlist:
//   #EXTM3U                                           the first line
//   # NAME: N songs, TOTAL of MAX, UNUSED unused      the side's window (MAX)
//   # G between two songs                             the pause, if any
//   # plays its file from M:SS.mmm to M:SS.mmm        a CUE track's span
//   #EXTVLCOPT:start-time=SECONDS                     the same span, as players
//   #EXTVLCOPT:stop-time=SECONDS                      read it (no stop: the end)
//   #EXTINF:SECONDS,TITLE                             the song's listed time
//   LOCATION                                          its file
// Other comments are passed over; a byte-order mark and CR LF line ends
// read as the writer's own (carriage returns at a line's end are dropped). Spans are kept in CUE
// frames (1/75 s), the milliseconds rounded to the nearest frame; where the options and the comment
// both give a span, the options win. False with `error` naming the line (from 1) and what is wrong:
// no #EXTM3U, no window line before the first song, an entry without #EXTINF, a time that does not
// read, a span that ends before it starts, or a song count that differs from the window line's.
// A side holds at most kMostSideSongs songs, as its cue sheet numbers no more tracks: reading stops
// at the first song past them.
bool read_side_playlist(std::string_view text, SidePlaylist* side, std::string* error);

// The most songs a side holds: a cue sheet numbers its tracks from 01 to 99.
constexpr std::size_t kMostSideSongs = 99;

// The same reading a line at a time, for a playlist read from a file in
// parts: it stops at the first line that fails, so that the rest of a
// file that is no side's playlist is never read.
class SidePlaylistReader {
 public:
  SidePlaylistReader();
  // Reads the next line, without its '\n'; false, with error() set, when the playlist cannot be
  // read. No line is read after a failure.
  bool line(std::string_view text);
  // Ends the reading after the last line: false with error() when what was read is no side.
  bool finish();
  const SidePlaylist& side() const { return side_; }
  SidePlaylist& side() { return side_; }
  const std::string& error() const { return error_; }

 private:
  struct Pending {
    bool has_extinf = false;
    TimeValue seconds = 0;
    std::string title;
    bool has_span = false;
    std::int64_t comment_start = 0, comment_end = 0;
    bool has_start_option = false, has_stop_option = false;
    std::int64_t start_option = 0, stop_option = 0;
  };
  bool fail(const std::string& what);
  // The parts of line(): each false, with error() set, where the line
  // does not read; song_tag tells in `tag` whether the line was a song's tag.
  bool song_tag(std::string_view line, bool* tag);
  bool side_comment(std::string_view line);
  bool song(std::string_view location);

  SidePlaylist side_;
  std::string error_;
  bool failed_ = false;
  bool has_window_ = false;
  std::int64_t count_ = 0;
  int line_number_ = 0;
  Pending pending_;
};

// The file a LOCATION line names, from the folder of its playlist: a
// relative path joined to `folder`, an absolute one as it is, a file:// URL
// percent-decoded. False, with the reason, for a URL of another kind (a
// stream cannot be recorded from here), a bad percent escape or a NUL byte.
bool playlist_entry_path(std::string_view location, std::string_view folder, std::string* path,
                         std::string* error);

}  // namespace reelcalc
