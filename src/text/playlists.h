// --playlists=PREFIX: the checks a run makes before it creates any file,
// and the playlist files of the blocks its report wrote. Every front-end
// that runs the program (the command line, the page over its in-memory
// files) checks and names them here, so that they refuse alike.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/song_table.h"
#include "text/combination_stage.h"
#include "text/file_paths.h"
#include "text/options.h"
#include "text/song_sources.h"

namespace reelcalc {

// What the checks need to know of the run.
struct PlaylistRun {
  std::string prefix;                    // as given after "--playlists="
  bool sides = false;                    // two playlists a block, side A and side B
  std::int64_t most_blocks = 0;          // how many blocks the report may write
  std::string list_folder;               // the folder the song list's paths start from
  const struct stat* list = nullptr;     // the song list's file, when it is one
  const struct stat* console = nullptr;  // the file standard output goes to, when it is one
  std::vector<std::string> reports;      // the report files the run creates
  FolderView view;                       // the file system the paths are seen in
};

// The run --playlists asks for, as far as the options and the list tell it;
// the caller adds what only the system knows (the files' identities and
// the folder view). list_name is the list's name as given, "-" for
// standard input.
PlaylistRun playlist_run(const Options& options, const SongList& list, std::string_view list_name);

// A playlist to write: its file's name and its text.
struct PlaylistFile {
  std::string name;
  std::string text;
};

class Playlists {
 public:
  // Reads the song sources from what follows the list and checks that
  // every playlist the run may write can be written without overwriting
  // the song list, a report, the console's file or an audio file the
  // list names. False with the message of the first refusal.
  bool prepare(const PlaylistRun& run, const SongList& list, std::string_view rest,
               std::string* refusal);

  // The playlist of each side of each block, in the order they are written.
  std::vector<PlaylistFile> files(const SongList& list, TimeValue gap,
                                  const std::vector<ReportedBlock>& blocks) const;

 private:
  std::string refusal_for(const std::string& name, const PlaylistRun& run) const;

  PlaylistRun run_;
  std::vector<SongSource> sources_;
  std::vector<std::string> absolute_;  // each source's absolute path ("" for a URL)
};

}  // namespace reelcalc
