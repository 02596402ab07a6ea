// The rules of reelcalc-list as pure functions of plain values: what kind
// of input a path is, which of a folder's names are listed and in what
// order, what a playlist entry or a CUE sheet gives, which songs a
// --require marks, and the text of the list with its song sources. The
// walk over the disk (list/input_walk.h) gathers the values and applies
// them; nothing here touches the disk or a library.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "list/audio_file.h"
#include "list/m3u_cue_reader.h"
#include "port/folder_view.h"
#include "text/song_list_writer.h"
#include "text/song_sources.h"

namespace reelcalc {

// A song as an input gives it.
struct FoundSong {
  std::string title;
  std::int64_t seconds = 0;
  std::int64_t length_ms = 0;  // how long it plays, rounded up
  std::string path;            // the file it comes from (for --require), or the stream's URL
  SongSource::Kind kind = SongSource::Kind::kFile;
  std::int64_t start_frames = 0;  // a CUE track: the part of the file it plays
  std::int64_t end_frames = 0;
  // The album: its tag, else the name of the folder the file stands in
  // ("" for a stream).
  std::string album;
};

// What a path given as an input, or found in a folder, is read as: by its
// extension (any case), a playlist (.m3u, .m3u8), a CUE sheet (.cue) or an
// audio file.
enum class InputKind { kAudio, kPlaylist, kCueSheet };
InputKind input_kind(std::string_view path);

// A path written inside a playlist or a sheet, taken from the folder the
// playlist or sheet stands in unless it is absolute.
std::string beside(std::string_view list_path, std::string_view written);

// The seconds and the milliseconds an audio file needs, from its exact
// length in samples where the format gives it, else from its milliseconds.
std::int64_t seconds_of(const AudioFile& file);
std::int64_t milliseconds_of(const AudioFile& file);

// The song of an audio file read at path.
FoundSong audio_song(const AudioFile& file, const std::string& path);

// One name in a folder, as the walk found it.
struct FolderEntry {
  enum class Type { kFolder, kFile, kOther };
  std::string name;
  Type type = Type::kOther;
};

// What a folder gives, in order: its files (audio files and CUE sheets) in
// name order as a file manager shows it, then its subfolders, also in name
// order. Hidden names (a leading dot), files of other kinds (by their
// extension: notes, pictures, playlists) and what is neither a file nor a
// folder are passed over.
struct FolderListing {
  std::vector<std::string> files;    // names of audio files and CUE sheets
  std::vector<std::string> folders;  // names of subfolders
};
FolderListing folder_listing(std::vector<FolderEntry> entries,
                             bool (*is_audio_name)(std::string_view));

// The song of a playlist entry, or the message of one that gives none.
// The file's own length and tags win (`file` is the entry's file when it
// could be read, else null with the reason in `error`); #EXTINF stands in
// for a file that cannot be read, and its text for a title the tags do not
// give.
struct EntryResult {
  bool ok = false;
  FoundSong song;
  std::string message;  // when !ok
};
EntryResult playlist_entry_song(const std::string& playlist, const PlaylistEntry& entry,
                                const AudioFile* file, const std::string& error);

// What a sheet's audio file gave when it was read, once for the sheet.
struct SheetAudio {
  bool read = false;
  bool missing = false;  // it is not there: the marks still time the tracks before its last
  std::string error;     // why it gives no length
  FileLength length;     // when read
};

// The songs of a CUE sheet's tracks, and the messages of those left out,
// in the sheet's order. `audio` holds what each audio file the tracks name
// (as written) gave. A missing audio file costs only the tracks that need
// its length; one that is there but cannot be read is no source for any
// of its tracks, which are all left out.
struct SheetResult {
  std::vector<FoundSong> songs;
  std::vector<std::string> messages;
};
SheetResult cue_sheet_songs(const std::string& sheet, const std::vector<CueTrack>& tracks,
                            const std::map<std::string, SheetAudio>& audio);

// Marks each song whose title or path holds one of `texts` (letters A to Z
// in either case alike) as required, and returns the texts that match no
// song, in the order given.
std::vector<std::string> mark_required(const std::vector<FoundSong>& found,
                                       const std::vector<std::string>& texts,
                                       std::vector<ListSong>* songs);

// Where the list goes, for the paths of its song sources: to standard
// output (paths from the working folder; a file named by an absolute path
// keeps it, so that a list saved elsewhere still finds it), or to the file
// `output` (every path from its folder, so that the list and its music can
// move together).
struct ListTarget {
  bool to_file = false;
  std::string output;
};

// The sources of the songs found, their titles from `songs`, as the block
// names them for `target`, with the base their relative paths have.
std::vector<SongSource> song_sources_of(const std::vector<FoundSong>& found,
                                        const std::vector<ListSong>& songs,
                                        const ListTarget& target, const FolderView& view,
                                        SourcesBase* base);

}  // namespace reelcalc
