/*
 * Decides before a run starts whether its playlists may be written, then builds their texts and
 * puts them in place. prepare() must come first: it keeps the environment, the song sources, their
 * absolute paths and what stood at each playlist name, and the other methods read that state. From
 * the blocks of the report, audio_present() checks the songs used and files() builds the texts;
 * write_all() compares each name with what prepare() recorded before it replaces anything. Song
 * numbers count from 1 while sources_ and absolute_ count from 0, hence the song - 1 in the
 * lookups.
 */
#include "text/playlists_option.h"

#include <cerrno>
#include <cstring>

#include "port/whole_file.h"
#include "text/block_limit.h"
#include "text/notices.h"
#include "text/side_playlist_writer.h"

namespace reelcalc {
namespace {

// The title a playlist shows: the list's title line without its line end
// and without the '*' that only tells reelcalc the song is required.
std::string shown_title(std::string_view title) {
  // One line end and one star go at most: "*Blue\n" shows as "Blue", "**Blue\n" as "*Blue".
  if (!title.empty() && title.back() == '\n') title.remove_suffix(1);
  if (!title.empty() && title.front() == '*') title.remove_prefix(1);
  return std::string(title);
}

bool is_relative_file(const SongSource& source) {
  return source.kind != SongSource::Kind::kUrl && source.location[0] != '/';
}

}  // namespace

bool times_cover_audio(const SongList& list, const std::vector<SongSource>& sources,
                       std::string* refusal) {
  // Stops at the shorter of the two, so neither the sources nor the songs are read past their end.
  for (std::size_t i = 0; i < sources.size() && static_cast<int>(i) < list.number_of_songs; ++i) {
    const TimeValue seconds = list.All_Songs[i + 1].SecondsDuration;
    // The length is rounded up to whole seconds before comparing: 180500 ms gives (180500 + 999) /
    // 1000 = 181, so a listed 180 is refused and 181 passes, while exactly 180000 ms still passes
    // with 180.
    const std::int64_t length_ms = sources[i].length_ms;
    // seconds * 1000 < length_ms, without the product's overflow.
    if (length_ms > 0 && seconds < (length_ms + 999) / 1000) {
      *refusal = song_shorter_than_audio_message(
          static_cast<int>(i) + 1, shown_title(list.All_Songs[i + 1].Title), seconds, length_ms);
      return false;
    }
  }
  return true;
}

bool Playlists::prepare(const PlaylistRun& run, const SongList& list, std::string_view rest,
                        Env& env, std::string* refusal) {
  // Only the pointer is kept, so env must outlive every later call on this object. Emptying
  // checked_ keeps names recorded by an earlier prepare() from counting for this run.
  env_ = &env;
  view_ = env.folder_view();
  run_ = run;
  checked_.clear();
  std::string error;
  SourcesBase base = SourcesBase::kListFolder;
  switch (read_song_sources(rest, &sources_, &error, &base)) {
    case SourcesStatus::kNone:
      *refusal = std::string(kNoSongSources);
      return false;
    case SourcesStatus::kBad:
      *refusal = unreadable_sources_message(error);
      return false;
    case SourcesStatus::kOk:
      break;
  }
  if (!sources_match_list(list, sources_, refusal)) return false;

  // Standard input tells no folder: paths from the list's own folder
  // cannot be found from it.
  const bool from_stdin = run.list_name == "-";
  if (from_stdin && base == SourcesBase::kListFolder) {
    // One relative file is enough to refuse; URLs and paths from '/' need no folder and pass.
    for (const SongSource& source : sources_) {
      if (is_relative_file(source)) {
        *refusal = std::string(kSourcesNeedListName);
        return false;
      }
    }
  }
  // A list from standard input that gets here either counts its paths from the working folder or
  // has no relative file at all, so "." serves both cases.
  const std::string list_folder =
      from_stdin || base == SourcesBase::kWorkingFolder ? "." : folder_of_path(run.list_name);

  if (!times_cover_audio(list, sources_, refusal)) return false;

  absolute_.clear();
  for (const SongSource& source : sources_) {
    if (source.kind == SongSource::Kind::kUrl) {
      // An empty entry holds the URL's place, so that absolute_[i] stays the path of sources_[i].
      absolute_.emplace_back();
      continue;
    }
    const std::string& path = source.location;
    absolute_.push_back(absolute_path(path[0] == '/' ? path : list_folder + "/" + path, view_));
  }

  // report_over_song() returns true when it refuses, hence the negation. Both calls need absolute_
  // filled, and the second is skipped after a refusal so that the first message stands.
  return !report_over_song(run, refusal) && folder_takes_playlists(run, refusal);
}

// A report written over a song the playlists name would lose it.
bool Playlists::report_over_song(const PlaylistRun& run, std::string* refusal) const {
  for (const std::string& report : run.reports) {
    const FileInfo named = env_->info(report);
    for (const std::string& audio : absolute_) {
      if (!audio.empty() && named.same_file(env_->info(audio))) {
        *refusal = overwrite_input_message(report);
        return true;
      }
    }
  }
  return false;
}

// The playlists all stand in the folder of PREFIX, which must take them.
bool Playlists::folder_takes_playlists(const PlaylistRun& run, std::string* refusal) {
  Env& env = *env_;
  // The folder is taken from a real playlist name, not from the prefix itself, and the refusals
  // about the folder name this first playlist. A side of 0 means a block has no sides.
  const std::string first = playlist_file_name(run.prefix, 1, run.sides ? 'A' : 0);
  const std::string folder = folder_of_path(first);
  const FileInfo folder_info = env.info(folder);
  if (!folder_info.exists()) {
    *refusal = cannot_create_playlist_message(first, std::strerror(folder_info.error));
    return false;
  }
  if (folder_info.kind != FileInfo::Kind::kFolder) {
    *refusal = cannot_create_playlist_message(first, std::strerror(ENOTDIR));
    return false;
  }
  if (int failure = env.can_create_in(folder)) {
    *refusal = cannot_create_playlist_message(first, std::strerror(failure));
    return false;
  }
  // Goes through every name the run might use, not only those it will: a single unusable name up
  // to most_blocks refuses the whole run.
  for (std::int64_t block = 1; block <= run.most_blocks; ++block) {
    // The explicit length 1 matters: a view made from "\0" alone would be empty, and a run without
    // sides would check no name at all.
    for (char side : run.sides ? std::string_view("AB") : std::string_view("\0", 1)) {
      *refusal = refusal_for(playlist_file_name(run.prefix, block, side), run);
      if (!refusal->empty()) return false;
    }
  }
  return true;
}

std::string Playlists::landing(const std::string& name) const {
  std::string real;
  const std::string absolute = absolute_path(name, view_);
  // Resolving the whole path works when something is there already; for a name still free, the
  // folder is resolved instead and the last part put back.
  if (view_.real_path && view_.real_path(absolute, &real)) return real;
  const std::string folder = folder_of_path(absolute);
  // Skips the folder and its slash: "/a/b" has the folder "/a", so the name starts at 3; in "/b"
  // the folder "/" is itself the slash, so it starts at 1.
  const std::string leaf = absolute.substr(folder.size() == 1 ? 1 : folder.size() + 1);
  if (view_.real_path && view_.real_path(folder, &real)) {
    return real == "/" ? "/" + leaf : real + "/" + leaf;
  }
  return absolute;
}

std::string Playlists::refusal_for(const std::string& name, const PlaylistRun& run) {
  Env& env = *env_;
  const FileInfo own = env.info(name, false);
  // Recorded before any refusal or early return, a free name included, because still_as_checked()
  // later compares against this entry.
  checked_[name] = own;
  // Where it lands, even where nothing is there yet, against where each
  // report lands.
  const std::string lands = landing(name);
  for (const std::string& report : run.reports) {
    if (landing(report) == lands)
      return playlist_overwrite_message(name, "the report file " + report);
  }
  if (!own.exists()) return "";
  // The first look stopped at a link itself; this one follows it. A dangling link then has no
  // target to compare and falls through to the link refusal below.
  const FileInfo st = own.kind == FileInfo::Kind::kLink ? env.info(name) : own;
  if (st.exists()) {
    // These comparisons come before the tests of the file's kind, so that a link to the song list,
    // say, is reported as overwriting the list and not merely as a link.
    if (run.list.same_file(st)) return playlist_overwrite_message(name, "the song list");
    if (run.console.same_file(st)) {
      return playlist_overwrite_message(name, "the file of standard output");
    }
    for (const std::string& report : run.reports) {
      if (env.info(report).same_file(st)) {
        return playlist_overwrite_message(name, "the report file " + report);
      }
    }
    for (std::size_t i = 0; i < sources_.size(); ++i) {
      if (!absolute_[i].empty() && env.info(absolute_[i]).same_file(st)) {
        return playlist_overwrite_message(name, "the audio file " + absolute_[i]);
      }
    }
  }
  // A link, dangling or not, would carry the playlist somewhere else.
  if (own.kind == FileInfo::Kind::kLink) return playlist_link_message(name);
  // A named pipe would wait for a reader forever; a folder cannot be one.
  if (own.kind == FileInfo::Kind::kFolder) {
    return cannot_create_playlist_message(name, std::strerror(EISDIR));
  }
  if (own.kind != FileInfo::Kind::kRegular) {
    return cannot_create_playlist_message(name, "not a regular file");
  }
  // The run may not write it, so it does not replace it either.
  if (!own.writable) return cannot_create_playlist_message(name, std::strerror(EACCES));
  return "";
}

bool Playlists::audio_present(const SongList& list, const std::vector<ReportedBlock>& blocks,
                              std::string* refusal) const {
  for (const ReportedBlock& block : blocks) {
    for (const std::vector<int>* side : {&block.side_a, &block.side_b}) {
      for (int song : *side) {
        const std::string& path = absolute_[song - 1];
        if (path.empty()) continue;
        const FileInfo audio = env_->info(path);
        // Stays null while the file is usable. The tests run from missing to unreadable, so the
        // message gives the first cause that applies.
        const char* reason = nullptr;
        if (!audio.exists()) {
          reason = std::strerror(audio.error);
        } else if (audio.kind == FileInfo::Kind::kFolder) {
          reason = std::strerror(EISDIR);
        } else if (audio.kind != FileInfo::Kind::kRegular) {
          reason = "not a regular file";
        } else if (!audio.readable) {
          reason = std::strerror(EACCES);
        }
        if (reason != nullptr) {
          *refusal =
              missing_audio_message(path, song, shown_title(list.All_Songs[song].Title), reason);
          return false;
        }
      }
    }
  }
  return true;
}

bool Playlists::still_as_checked(const std::string& name) const {
  auto found = checked_.find(name);
  const FileInfo now = env_->info(name, false);
  // A name prepare() never looked at is treated like one it found free: nothing may stand there
  // now.
  if (found == checked_.end() || !found->second.exists()) return !now.exists();
  return now.kind == FileInfo::Kind::kRegular && now.same_file(found->second);
}

std::string Playlists::old_text(const std::string& name) const {
  std::string text;
  int error = 0;
  const int handle = env_->open_plain_to_read(name, &error);
  if (handle == Env::kNoHandle) return text;
  char buffer[1 << 14];
  for (long n; (n = env_->read(handle, buffer, sizeof buffer, &error)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  env_->close(handle);
  return text;
}

int Playlists::write_all(const std::vector<PlaylistFile>& files, std::string* failed) const {
  Env& env = *env_;
  std::vector<std::string> temporaries;
  // Removes temporaries from an index on, since those before it may already have been renamed into
  // playlists.
  auto remove_temporaries = [&](std::size_t from) {
    for (std::size_t i = from; i < temporaries.size(); ++i) env.remove(temporaries[i]);
  };
  for (const PlaylistFile& file : files) {
    std::string temporary;
    // EEXIST stands for a name that no longer holds what prepare() found.
    int failure = still_as_checked(file.name) ? 0 : EEXIST;
    if (failure == 0) failure = write_temporary(env, file.name, file.text, &temporary);
    if (failure != 0) {
      remove_temporaries(0);
      *failed = file.name;
      return failure;
    }
    // Pushed in step with the files, so temporaries[i] always belongs to files[i].
    temporaries.push_back(temporary);
  }
  // What the playlists there held, to put back should a later rename fail.
  std::vector<std::pair<bool, std::string>> old(files.size());
  // Has to happen before the first rename, which replaces the old contents.
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (env.info(files[i].name, false).exists()) old[i] = {true, old_text(files[i].name)};
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Checked a second time, right before the rename, because writing the temporaries took time in
    // which the name could change.
    int failure = still_as_checked(files[i].name) ? 0 : EEXIST;
    if (failure == 0) failure = env.rename(temporaries[i], files[i].name);
    if (failure == 0) continue;
    // Undoes the renames already made. If the third of three fails, i is 2: playlists 0 and 1 are
    // rewritten with their old text, or removed where nothing stood before, and then only
    // temporary 2 is left to remove.
    for (std::size_t done = 0; done < i; ++done) {
      if (old[done].first) {
        write_whole_file(env, files[done].name, old[done].second);
      } else {
        env.remove(files[done].name);
      }
    }
    remove_temporaries(i);
    *failed = files[i].name;
    return failure;
  }
  return 0;
}

std::vector<PlaylistFile> Playlists::files(const SongList& list, TimeValue gap,
                                           const std::vector<ReportedBlock>& blocks) const {
  std::vector<PlaylistFile> files;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const ReportedBlock& block = blocks[k];
    // Numbers run from 1 as in folder_takes_playlists(), so the names built here are the ones
    // checked there, as long as the blocks do not outnumber most_blocks.
    const std::int64_t number = static_cast<std::int64_t>(k) + 1;
    for (char side : run_.sides ? std::string_view("AB") : std::string_view("\0", 1)) {
      const std::string name = playlist_file_name(run_.prefix, number, side);
      const std::string folder = folder_of_path(name);
      SidePlaylist playlist;
      playlist.name = playlist_name(number, side);
      playlist.gap = gap;
      playlist.MaxTime = list.MaxTime;
      // Without sides, side is 0 and the block's songs are taken from side_a.
      for (int song : side == 'B' ? block.side_b : block.side_a) {
        const SongSource& source = sources_[song - 1];
        PlaylistSong entry;
        entry.title = shown_title(list.All_Songs[song].Title);
        entry.seconds = list.All_Songs[song].SecondsDuration;
        if (source.kind == SongSource::Kind::kUrl) {
          entry.location = source.location;
        } else {
          const std::string& absolute = absolute_[song - 1];
          // The path is worked out from the playlist's own folder, not the list's or the working
          // one; the absolute path is handed over beside it.
          entry.location = playlist_location(path_from_folder(folder, absolute, view_), absolute);
        }
        entry.is_track = source.kind == SongSource::Kind::kTrack;
        entry.start_frames = source.start_frames;
        entry.end_frames = source.end_frames;
        entry.length_ms = source.length_ms;
        playlist.songs.push_back(std::move(entry));
      }
      files.push_back({name, side_playlist_text(playlist)});
    }
  }
  return files;
}

PlaylistRun playlist_run(const Options& options, const SongList& list, std::string_view list_name) {
  PlaylistRun run;
  run.prefix = options.playlists;
  run.sides = options.request.sides;
  // This bound sets how many names prepare() checks, so it must not be lower than the number of
  // blocks the report can write.
  run.most_blocks = block_limit(list, options.request);
  run.list_name = std::string(list_name);
  for (const ReportOption& option : options.reports) run.reports.push_back(option.name);
  return run;
}

}  // namespace reelcalc
