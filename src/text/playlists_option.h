// --playlists=PREFIX: the checks a run makes before it creates any file,
// and the playlist files of the blocks its report wrote. Every front-end
// runs them in the one run sequence (run/run_sequence.h), over its own
// environment, so that they refuse alike.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/song_list.h"
#include "port/env.h"
#include "text/file_paths.h"
#include "text/options.h"
#include "text/song_sources.h"
#include "text/write_report.h"

namespace reelcalc {

// What the checks need to know of the run.
struct PlaylistRun {
  std::string prefix;                // as given after "--playlists="
  bool sides = false;                // two playlists a block, side A and side B
  std::int64_t most_blocks = 0;      // how many blocks the report may write
  std::string list_name;             // the song list's name as given, "-" for standard input
  FileInfo list;                     // the song list's file, when it is one (else none)
  FileInfo console;                  // the file standard output goes to, when it is one
  std::vector<std::string> reports;  // the report files the run creates
};

// The run --playlists asks for, as far as the options and the list tell it;
// the caller adds the files' identities. list_name is the list's name as
// given, "-" for standard input.
PlaylistRun playlist_run(const Options& options, const SongList& list, std::string_view list_name);

// Whether no song's time in the list is shorter than the length its source
// records (a longer one is a margin the user chose; a length of 0 is not
// known); else false with the message naming the first such song. A song
// listed shorter would overrun its side.
bool times_cover_audio(const SongList& list, const std::vector<SongSource>& sources,
                       std::string* refusal);

// A playlist to write: its file's name and its text.
struct PlaylistFile {
  std::string name;
  std::string text;
};

class Playlists {
 public:
  // Reads the song sources from what follows the list and checks that
  // every playlist the run may write can be written without overwriting
  // the song list, a report, the console's file or an audio file the list
  // names, nor anything through a symbolic link; that no report is written
  // over an audio file the list names; that the sources' paths
  // can be found from where the list was read; and that no song's time is
  // shorter than its audio. False with the message of the first refusal.
  bool prepare(const PlaylistRun& run, const SongList& list, std::string_view rest, Env& env,
               std::string* refusal);

  // Whether every audio file the blocks name is there and is a plain file
  // that can be read; else false with the message for the first that is
  // not.
  bool audio_present(const SongList& list, const std::vector<ReportedBlock>& blocks,
                     std::string* refusal) const;

  // The playlist of each side of each block, in the order they are written.
  std::vector<PlaylistFile> files(const SongList& list, TimeValue gap,
                                  const std::vector<ReportedBlock>& blocks) const;

  // Writes every playlist, whole or not at all: each to a temporary file
  // beside it first, and all renamed to their names only once all are
  // written; a name is written only where prepare() found it free or
  // holding a plain file, never through a link or over a file put there
  // since. 0, or the errno of the failure with *failed the playlist it
  // concerns, every playlist as it was before and no temporary file left.
  int write_all(const std::vector<PlaylistFile>& files, std::string* failed) const;

 private:
  std::string refusal_for(const std::string& name, const PlaylistRun& run);
  bool report_over_song(const PlaylistRun& run, std::string* refusal) const;
  bool folder_takes_playlists(const PlaylistRun& run, std::string* refusal);
  // Whether `name` is still what prepare() found: nothing, or that file.
  bool still_as_checked(const std::string& name) const;
  // What the file `name` holds ("" where it cannot be read).
  std::string old_text(const std::string& name) const;
  // Where a file written through `name` lands: its real folder and name.
  std::string landing(const std::string& name) const;

  Env* env_ = nullptr;
  FolderView view_;
  PlaylistRun run_;
  std::vector<SongSource> sources_;
  std::vector<std::string> absolute_;        // each source's absolute path ("" for a URL)
  std::map<std::string, FileInfo> checked_;  // each playlist's name as prepare() found it
};

}  // namespace reelcalc
