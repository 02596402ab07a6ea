#include "list/input_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "text/audio_reasons.h"
#include "text/file_paths.h"
#include "text/notices.h"
#include "text/printable.h"

namespace reelcalc {

namespace {

// The most a playlist or a CUE sheet may hold; a real one is a few
// kilobytes, and a huge file named like one is read no further.
constexpr std::size_t kMaxSheetBytes = std::size_t{16} << 20;

// Why a name that the environment would not open gives nothing.
std::string reason_of(int error) {
  return error == Env::kNotPlainFile ? std::string(kNotRegularFile) : std::strerror(error);
}

}  // namespace

InputWalk::InputWalk(Env& env, AudioReader read_audio, std::size_t most_songs)
    : env_(env), read_audio_(std::move(read_audio)), most_songs_(most_songs) {}

bool InputWalk::identity_of(const std::string& path, FileId* id) {
  const FileInfo info = env_.info(path);
  if (!info.exists()) return false;
  *id = {info.device, info.inode};
  return true;
}

void InputWalk::add_input(const std::string& path) {
  if (full()) return;
  const FileInfo info = env_.info(path);
  if (!info.exists()) return fail(path, std::strerror(info.error));
  // Even an input that turns out unreadable is one the list must not replace.
  read_files_.add(info);
  if (info.kind == FileInfo::Kind::kFolder) {
    const std::size_t before = songs_.size();
    const std::size_t messages_before = messages_.size();
    open_folders_.clear();
    listed_in_walk_.clear();
    read_by_sheets_.clear();
    add_folder(path);
    if (songs_.size() == before && messages_.size() == messages_before)
      fail(path, "the folder holds no audio files");
    return;
  }
  switch (input_kind(path)) {
    case InputKind::kPlaylist:
      return add_playlist(path);
    case InputKind::kCueSheet: {
      std::vector<CueTrack> tracks;
      if (read_sheet(path, &tracks)) add_cue_sheet(path, tracks);
      return;
    }
    case InputKind::kAudio:
      return add_audio_file(path);
  }
}

void InputWalk::fail(const std::string& where, const std::string& reason) {
  messages_.push_back(shown_name(where) + ": " + reason);
  failed_ = true;
}

void InputWalk::remember(const std::string& path) { read_files_.add(env_.info(path)); }

bool InputWalk::read_audio(const std::string& path, AudioFile* file, std::string* error) {
  const FileInfo info = env_.info(path);
  read_files_.add(info);
  // The audio library says only that it could not open a file; the
  // environment tells why. A pipe or a device would keep the library
  // waiting, or reading forever.
  if (!info.exists()) {
    *error = std::strerror(info.error);
  } else if (info.kind == FileInfo::Kind::kFolder) {
    *error = std::strerror(EISDIR);
  } else if (info.kind != FileInfo::Kind::kRegular) {
    *error = std::string(kNotRegularFile);
  } else if (!info.readable) {
    *error = std::strerror(EACCES);
  } else {
    return read_audio_(path, file, error);
  }
  return false;
}

void InputWalk::add_audio_file(const std::string& path) {
  AudioFile file;
  std::string error;
  if (!read_audio(path, &file, &error)) return fail(path, error);
  songs_.push_back(audio_song(file, path));
}

void InputWalk::add_folder(const std::string& path) {
  FileId folder;
  if (!identity_of(path, &folder)) return fail(path, std::strerror(env_.info(path).error));
  if (!open_folders_.insert(folder).second) return;
  std::vector<std::string> names;
  if (int failure = env_.read_folder(path, &names)) {
    fail(path, std::strerror(failure));
    open_folders_.erase(folder);
    return;
  }
  const std::string prefix = path.back() == '/' ? path : path + "/";
  std::vector<FolderEntry> entries;
  for (std::string& name : names) {
    if (is_hidden_name(name)) continue;
    FolderEntry found;
    found.name = std::move(name);
    const FileInfo info = env_.info(prefix + found.name);
    if (!info.exists() && info.error == EACCES) {
      // A folder that can be read but not searched shows its names and
      // nothing behind them: none of its songs can be had.
      fail(path, std::strerror(EACCES));
      open_folders_.erase(folder);
      return;
    }
    // A link to nothing is passed over, as a file manager shows it; a name
    // the system cannot follow (too long, a loop of links) is said.
    if (!info.exists() && info.error != ENOENT)
      fail(prefix + found.name, std::strerror(info.error));
    // A named pipe or a device named like a song or a sheet is taken as a
    // file, and so refused by name as any other file whose audio cannot be
    // read, never opened; only a name that leads nowhere is passed over.
    found.type = info.kind == FileInfo::Kind::kFolder ? FolderEntry::Type::kFolder
                 : info.exists()                      ? FolderEntry::Type::kFile
                                                      : FolderEntry::Type::kOther;
    entries.push_back(std::move(found));
  }
  const FolderListing listing = folder_listing(std::move(entries), has_audio_extension);

  // The sheets first, so that the audio files they read are not listed
  // again as whole files, wherever they stand in the name order.
  std::map<std::string, std::vector<CueTrack>> sheets;
  for (const std::string& name : listing.files) {
    if (input_kind(name) != InputKind::kCueSheet) continue;
    std::vector<CueTrack> tracks;
    if (!read_sheet(prefix + name, &tracks)) continue;
    for (const CueTrack& track : tracks) {
      FileId id;
      if (track.audio && identity_of(beside(prefix + name, track.file), &id))
        read_by_sheets_.insert(id);
    }
    sheets[name] = std::move(tracks);
  }
  for (const std::string& name : listing.files) {
    if (full()) break;
    const std::string child = prefix + name;
    if (input_kind(name) == InputKind::kCueSheet) {
      auto sheet = sheets.find(name);
      if (sheet != sheets.end()) add_cue_sheet(child, sheet->second);
      continue;
    }
    FileId id;
    if (!identity_of(child, &id)) continue;
    if (read_by_sheets_.count(id)) continue;
    // The same file by another name, through a linked folder: once is enough.
    auto earlier = std::find_if(listed_in_walk_.begin(), listed_in_walk_.end(),
                                [&](const auto& listed) { return listed.first == id; });
    if (earlier != listed_in_walk_.end()) {
      messages_.push_back(listed_once_notice(shown_name(child), shown_name(earlier->second)));
      continue;
    }
    const std::size_t before = songs_.size();
    add_audio_file(child);
    if (songs_.size() > before) listed_in_walk_.emplace_back(id, child);
  }
  for (const std::string& name : listing.folders) {
    if (full()) break;
    add_folder(prefix + name);
  }
  open_folders_.erase(folder);
}

bool InputWalk::read_bytes(const std::string& path, const char* what, std::string* bytes) {
  remember(path);
  int error = 0;
  // Never a named pipe: opening one waits for a writer that may never come.
  const int handle = env_.open_plain_to_read(path, &error);
  if (handle == Env::kNoHandle) {
    fail(path, reason_of(error));
    return false;
  }
  char buffer[1 << 16];
  for (;;) {
    const long n = env_.read(handle, buffer, sizeof buffer, &error);
    if (n < 0) {
      env_.close(handle);
      fail(path, std::strerror(error));
      return false;
    }
    if (n == 0) break;
    if (bytes->size() + static_cast<std::size_t>(n) > kMaxSheetBytes) {
      env_.close(handle);
      fail(path, std::string("more than 16 MiB, too large for ") + what);
      return false;
    }
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
  env_.close(handle);
  return true;
}

void InputWalk::add_playlist(const std::string& path) {
  remember(path);
  int error = 0;
  const int handle = env_.open_plain_to_read(path, &error);
  if (handle == Env::kNoHandle) return fail(path, reason_of(error));
  // Each entry is read as its line comes, and the reading stops at the song
  // past what a list holds: a huge playlist is never read whole.
  const M3uReader::EntryVisitor add_entry = [&](const PlaylistEntry& entry) {
    AudioFile file;
    std::string reason = "not a file on this machine";
    const bool read = entry.local && read_audio(beside(path, entry.location), &file, &reason);
    EntryResult result = playlist_entry_song(path, entry, read ? &file : nullptr, reason);
    if (result.ok) {
      songs_.push_back(std::move(result.song));
    } else {
      messages_.push_back(result.message);
      failed_ = true;
    }
    return !full();
  };
  M3uReader reader;
  std::size_t total = 0;
  char buffer[1 << 16];
  for (;;) {
    const long n = env_.read(handle, buffer, sizeof buffer, &error);
    if (n < 0) {
      fail(path, std::strerror(error));
      break;
    }
    if (n == 0) {
      reader.finish(add_entry);
      break;
    }
    total += static_cast<std::size_t>(n);
    if (total > kMaxSheetBytes) {
      fail(path, "more than 16 MiB, too large for a playlist");
      break;
    }
    if (!reader.add(std::string_view(buffer, static_cast<std::size_t>(n)), add_entry)) break;
  }
  env_.close(handle);
}

// A sheet that reads well but holds no tracks still returns true; cue_sheet_songs gives the
// message for it.
bool InputWalk::read_sheet(const std::string& path, std::vector<CueTrack>* tracks) {
  std::string bytes;
  if (!read_bytes(path, "a CUE sheet", &bytes)) return false;
  *tracks = read_cue(bytes);
  return true;
}

SheetAudio InputWalk::read_sheet_audio(const std::string& sheet, const std::string& file) {
  SheetAudio audio;
  if (file.empty()) {
    audio.missing = true;
    audio.error = "no FILE names its audio file";
    return audio;
  }
  const std::string path = beside(sheet, file);
  AudioFile found;
  std::string reason;
  audio.read = read_audio(path, &found, &reason);
  if (audio.read) {
    audio.length = found.sample_rate > 0 ? FileLength{found.sample_frames, found.sample_rate}
                                         : FileLength{found.length_ms, 1000};
    return audio;
  }
  const FileInfo info = env_.info(path);
  audio.missing = !info.exists() && (info.error == ENOENT || info.error == ENOTDIR);
  audio.error = "cannot read its audio file " + shown_name(file) + ": " + reason;
  return audio;
}

void InputWalk::add_cue_sheet(const std::string& path, const std::vector<CueTrack>& tracks) {
  std::map<std::string, SheetAudio> audio;
  for (const CueTrack& track : tracks) {
    // One read serves all tracks that share a file. The entry is made even when reading fails,
    // because cue_sheet_songs looks it up with at(), which throws for an absent key.
    if (track.audio && !audio.count(track.file))
      audio[track.file] = read_sheet_audio(path, track.file);
  }
  SheetResult result = cue_sheet_songs(path, tracks, audio);
  for (FoundSong& song : result.songs) songs_.push_back(std::move(song));
  for (const std::string& message : result.messages) messages_.push_back(message);
  if (!result.messages.empty()) failed_ = true;
}

}  // namespace reelcalc
