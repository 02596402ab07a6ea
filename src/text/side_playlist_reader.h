// Reading back a side's playlist as side_playlist_text writes it: its
// songs, the pause between them, the part of its file each CUE track plays
// and the side's window, so that the side can be rendered as planned.
#pragma once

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
bool read_side_playlist(std::string_view text, SidePlaylist* side, std::string* error);

// The file a LOCATION line names, from the folder of its playlist: a
// relative path joined to `folder`, an absolute one as it is, a file:// URL
// percent-decoded. False, with the reason, for a URL of another kind (a
// stream cannot be recorded from here), a bad percent escape or a NUL byte.
bool playlist_entry_path(std::string_view location, std::string_view folder, std::string* path,
                         std::string* error);

}  // namespace reelcalc
