// Playlists and CUE sheets, read from their bytes: which songs they name,
// and in what order. Nothing here touches the disk.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace reelcalc {

// One entry of an M3U or M3U8 playlist.
struct PlaylistEntry {
  int line = 0;  // where the entry stands in the playlist, counted from 1
  // The file as written (a path, absolute or relative to the playlist's
  // folder), or the path of a file:// URL with its %XX escapes decoded.
  std::string location;
  bool local = true;           // false for a URL that names no local file
  bool has_extinf = false;     // an #EXTINF line came right before it
  std::int64_t extinf_ms = 0;  // its length; 0 when it gives none (such as -1)
  std::string extinf_title;    // its text after the first comma
};

// Reads an M3U playlist: one entry a line; lines that start with '#' are
// comments, except that "#EXTINF:SECONDS,TEXT" describes the entry after
// it. Blank lines are skipped, blanks around an entry dropped. Lines may
// end in LF, CR LF or CR; a UTF-8 byte-order mark at the start is skipped.
std::vector<PlaylistEntry> read_m3u(std::string_view bytes);

// The same, piece by piece as a playlist's bytes arrive, so that reading
// can stop at any entry: each entry is handed to a visitor as soon as its
// line is complete, and the visitor's false ends the reading.
class M3uReader {
 public:
  using EntryVisitor = std::function<bool(const PlaylistEntry&)>;
  // Takes the next bytes; false once the visitor asked to stop.
  bool add(std::string_view bytes, const EntryVisitor& each);
  // Takes the last line, which may have no line end.
  bool finish(const EntryVisitor& each);

 private:
  bool lines(bool at_end, const EntryVisitor& each);
  bool line(std::string_view raw, const EntryVisitor& each);

  std::string pending_;   // bytes of a line not yet complete
  bool started_ = false;  // the byte-order mark has been looked for
  int number_ = 0;
  PlaylistEntry next_;
};

// One TRACK of a CUE sheet.
struct CueTrack {
  int number = 0;                 // as the TRACK line gives it (its position when it gives none)
  std::string file;               // the FILE it belongs to, as written ("" before any FILE)
  std::string title;              // its TITLE
  std::string performer;          // its PERFORMER, else the sheet's
  bool audio = true;              // its type is AUDIO (or not given), not data such as MODE1/2352
  bool has_start = false;         // it has an INDEX 01
  bool start_unread = false;      // without one, an INDEX 01 whose time does not read,
  std::string unread_start;       // and that time
  std::int64_t start_frames = 0;  // that mark, in frames of 1/75 s from the start of its file
};

// Reads a CUE sheet: FILE, TRACK (its number and type), TITLE, PERFORMER
// and INDEX 01 lines (keywords in any case, values quoted or not; other
// lines are passed over). An INDEX time is minutes:seconds:frames, 75
// frames a second.
std::vector<CueTrack> read_cue(std::string_view bytes);

// The playing time of one track, or why it has none.
struct CueSpan {
  std::int64_t seconds = 0;    // rounded up; more than 0 when error is empty
  std::int64_t length_ms = 0;  // the same in milliseconds, rounded up
  // Where the track ends in its file, in frames of 1/75 s: the next
  // track's INDEX 01, or the end of the file rounded up to a whole frame.
  std::int64_t end_frames = 0;
  std::string error;
};

// The exact length of an audio file: `samples` at `rate` a second (a file
// known only to the millisecond: its milliseconds at a rate of 1000).
struct FileLength {
  std::int64_t samples = 0;
  std::int64_t rate = 0;
};

// Tells the length of the audio file a sheet names (as written in the
// sheet), or false with the reason.
using AudioLength =
    std::function<bool(const std::string& file, FileLength* length, std::string* error)>;

// The playing time of each audio track: from its INDEX 01 to the next
// track's (a data track's mark ends it too), or, when the next track with
// one lies in another file or there is none, to the end of its own file,
// which `length` tells. It is asked only for those files. A track that is
// not audio is no song: its span is 0 seconds without an error.
std::vector<CueSpan> cue_track_spans(const std::vector<CueTrack>& tracks,
                                     const AudioLength& length);

}  // namespace reelcalc
