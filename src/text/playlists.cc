/*
 * Checks, before a run creates any file, that the names of its playlists are free to use, and
 * later builds the playlists' texts. prepare() comes first: it fills run_, sources_ and absolute_,
 * from which files() takes the names and the songs' locations. sources_ and absolute_ run in
 * parallel, with song n at index n - 1. files() only returns names and texts; writing them is left
 * to the caller.
 */
#include "text/playlists.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/block_limit.h"
#include "text/notices.h"
#include "text/side_playlist.h"

namespace reelcalc {
namespace {

// An inode number is unique only within its device, so both must match. Comparing them finds the
// same file behind another spelling or a link.
bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The title a playlist shows: the list's title line without its line end
// and without the '*' that only tells reelcalc the song is required.
std::string shown_title(std::string_view title) {
  // The line end goes first, then one star: "*Intro\n" becomes "Intro", and "**Intro" keeps its
  // second star.
  if (!title.empty() && title.back() == '\n') title.remove_suffix(1);
  if (!title.empty() && title.front() == '*') title.remove_prefix(1);
  return std::string(title);
}

}  // namespace

bool Playlists::prepare(const PlaylistRun& run, const SongList& list, std::string_view rest,
                        std::string* refusal) {
  // The copy is for files(), which uses only its prefix, sides and view; the stat pointers are
  // read only during this call.
  run_ = run;
  std::string error;
  switch (read_song_sources(rest, &sources_, &error)) {
    case SourcesStatus::kNone:
      *refusal = std::string(kNoSongSources);
      return false;
    case SourcesStatus::kBad:
      *refusal = unreadable_sources_message(error);
      return false;
    case SourcesStatus::kOk:
      break;
  }
  // Songs are looked up in sources_ by their number, so a list and sources that do not match must
  // stop the run here.
  if (!sources_match_list(list, sources_, refusal)) return false;

  absolute_.clear();
  for (const SongSource& source : sources_) {
    if (source.kind == SongSource::Kind::kUrl) {
      // The empty entry keeps the later songs at their index; refusal_for skips it.
      absolute_.emplace_back();
      continue;
    }
    const std::string& path = source.location;
    absolute_.push_back(
        absolute_path(path[0] == '/' ? path : run.list_folder + "/" + path, run.view));
  }

  // The playlists all stand in the folder of PREFIX, which must take them.
  const std::string first = playlist_file_name(run.prefix, 1, run.sides ? 'A' : 0);
  const std::string folder = folder_of_path(first);
  struct stat folder_stat;
  if (::stat(folder.c_str(), &folder_stat) != 0) {
    *refusal = cannot_create_playlist_message(first, std::strerror(errno));
    return false;
  }
  // stat succeeded, so errno says nothing about this case and the reason is named outright.
  if (!S_ISDIR(folder_stat.st_mode)) {
    *refusal = cannot_create_playlist_message(first, std::strerror(ENOTDIR));
    return false;
  }
  // Creating a file in a folder takes both the right to write to it and the right to search it.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    *refusal = cannot_create_playlist_message(first, std::strerror(errno));
    return false;
  }
  for (std::int64_t block = 1; block <= run.most_blocks; ++block) {
    // The explicit length makes a view of one zero byte, so a run without sides passes once with
    // side 0. Without the length the view would be empty and no name would be checked.
    for (char side : run.sides ? std::string_view("AB") : std::string_view("\0", 1)) {
      *refusal = refusal_for(playlist_file_name(run.prefix, block, side), run);
      if (!refusal->empty()) return false;
    }
  }
  return true;
}

// Returns the message that refuses the name, or an empty string when the playlist may be written
// there. It needs sources_ and absolute_ filled.
std::string Playlists::refusal_for(const std::string& name, const PlaylistRun& run) const {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) {
    // Not there yet: only a report file the run is to create can be it.
    const std::string absolute = absolute_path(name, run.view);
    // With no file there is no inode to compare, so the absolute paths are compared instead.
    for (const std::string& report : run.reports) {
      if (absolute_path(report, run.view) == absolute) {
        return playlist_overwrite_message(name, "the report file " + report);
      }
    }
    return "";
  }
  // A named pipe would wait for a reader forever; a folder cannot be one.
  if (S_ISDIR(st.st_mode)) return cannot_create_playlist_message(name, std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) return cannot_create_playlist_message(name, "not a regular file");
  // A null pointer means the list is not a file, which leaves nothing to overwrite.
  if (run.list && same_file(st, *run.list)) {
    return playlist_overwrite_message(name, "the song list");
  }
  if (run.console && same_file(st, *run.console)) {
    return playlist_overwrite_message(name, "the file of standard output");
  }
  for (const std::string& report : run.reports) {
    struct stat report_stat;
    // A report that does not exist yet cannot be this existing file, so a failed stat counts as no
    // match.
    if (::stat(report.c_str(), &report_stat) == 0 && same_file(st, report_stat)) {
      return playlist_overwrite_message(name, "the report file " + report);
    }
  }
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    if (absolute_[i].empty()) continue;
    struct stat audio;
    if (::stat(absolute_[i].c_str(), &audio) == 0 && same_file(st, audio)) {
      return playlist_overwrite_message(name, "the audio file " + absolute_[i]);
    }
  }
  return "";
}

std::vector<PlaylistFile> Playlists::files(const SongList& list, TimeValue gap,
                                           const std::vector<ReportedBlock>& blocks) const {
  std::vector<PlaylistFile> files;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const ReportedBlock& block = blocks[k];
    // Blocks count from 1, as in prepare(); the names are the checked ones as long as there are no
    // more blocks than most_blocks.
    const std::int64_t number = static_cast<std::int64_t>(k) + 1;
    for (char side : run_.sides ? std::string_view("AB") : std::string_view("\0", 1)) {
      const std::string name = playlist_file_name(run_.prefix, number, side);
      const std::string folder = folder_of_path(name);
      SidePlaylist playlist;
      playlist.name = "Combination " + std::to_string(number);
      if (side != 0) playlist.name += std::string(", side ") + side;
      playlist.gap = gap;
      playlist.MaxTime = list.MaxTime;
      // Without sides, side is 0 and the songs come from side_a.
      for (int song : side == 'B' ? block.side_b : block.side_a) {
        // Song numbers start at 1: song 3 is sources_[2] and absolute_[2], but All_Songs[3].
        const SongSource& source = sources_[song - 1];
        PlaylistSong entry;
        entry.title = shown_title(list.All_Songs[song].Title);
        entry.seconds = list.All_Songs[song].SecondsDuration;
        if (source.kind == SongSource::Kind::kUrl) {
          entry.location = source.location;
        } else {
          const std::string& absolute = absolute_[song - 1];
          entry.location =
              playlist_location(path_from_folder(folder, absolute, run_.view), absolute);
        }
        entry.is_track = source.kind == SongSource::Kind::kTrack;
        entry.start_frames = source.start_frames;
        entry.end_frames = source.end_frames;
        playlist.songs.push_back(std::move(entry));
      }
      files.push_back({name, side_playlist_text(playlist)});
    }
  }
  return files;
}

// Leaves list, console and view at their defaults; the caller sets them before prepare(), or the
// checks against the first two are skipped.
PlaylistRun playlist_run(const Options& options, const SongList& list, std::string_view list_name) {
  PlaylistRun run;
  run.prefix = options.playlists;
  run.sides = options.request.sides;
  run.most_blocks = block_limit(list, options.request);
  // A list on standard input has no folder of its own: its relative paths
  // start from the current one.
  run.list_folder = list_name == "-" ? "." : folder_of_path(list_name);
  for (const ReportOption& option : options.reports) run.reports.push_back(option.name);
  return run;
}

}  // namespace reelcalc
