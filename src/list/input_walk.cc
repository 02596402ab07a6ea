/*
 * Turns each input path into songs and messages. add_input stats the path and picks the folder,
 * playlist, sheet or audio route; the routes open files through read_audio or read_bytes, which
 * record the file's identity before opening it. The values read go to the rules, and the songs and
 * messages they return are appended in the order met. The three sets that guard a folder walk are
 * emptied when a folder input begins and are shared by the whole descent below it.
 */
#include "list/input_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "text/notices.h"

namespace reelcalc {

namespace {

// The most a playlist or a CUE sheet may hold; a real one is a few
// kilobytes, and a huge file named like one is read no further.
constexpr std::size_t kMaxSheetBytes = std::size_t{16} << 20;

// stat follows symbolic links, so two names leading to one file give the same device and inode
// pair. On false errno still holds the reason, which add_folder reports.
bool identity_of(const std::string& path, FileId* id) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  *id = {st.st_dev, st.st_ino};
  return true;
}

}  // namespace

void InputWalk::add_input(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return fail(path, std::strerror(errno));
  // Even an input that turns out unreadable is one the list must not replace.
  read_files_.insert({st.st_dev, st.st_ino});
  if (S_ISDIR(st.st_mode)) {
    // Both counts matter: a folder whose files all failed has already said why, so the message
    // below is added only when the walk gave neither a song nor a message.
    const std::size_t before = songs_.size();
    const std::size_t messages_before = messages_.size();
    // Emptied for each folder input, so a file reached through two separate inputs is listed once
    // for each of them.
    open_folders_.clear();
    listed_in_walk_.clear();
    read_by_sheets_.clear();
    add_folder(path);
    if (songs_.size() == before && messages_.size() == messages_before)
      fail(path, "the folder holds no audio files");
    return;
  }
  switch (input_kind(path)) {
    // A playlist is followed only when it is an input itself; add_folder opens none.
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

// For songs that could not be had. A mere notice is pushed to messages_ directly, so that failed_
// stays as it was.
void InputWalk::fail(const std::string& where, const std::string& reason) {
  messages_.push_back(where + ": " + reason);
  failed_ = true;
}

void InputWalk::remember(const std::string& path) {
  FileId id;
  if (identity_of(path, &id)) read_files_.insert(id);
}

// The identity is recorded before the attempt, so a file that cannot be decoded still counts in
// was_read.
bool InputWalk::read_audio(const std::string& path, AudioFile* file, std::string* error) {
  remember(path);
  return read_audio_file(path, file, error);
}

void InputWalk::add_audio_file(const std::string& path) {
  AudioFile file;
  std::string error;
  if (!read_audio(path, &file, &error)) return fail(path, error);
  songs_.push_back(audio_song(file, path));
}

// Lists a folder's own files, then goes down into its subfolders. open_folders_ holds just the
// folders between the input and here, so a link back up returns at once without a message. The
// erase at the end lets a folder be walked again from another branch, where listed_in_walk_
// catches its files.
void InputWalk::add_folder(const std::string& path) {
  FileId folder;
  if (!identity_of(path, &folder)) return fail(path, std::strerror(errno));
  if (!open_folders_.insert(folder).second) return;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) {
    fail(path, std::strerror(errno));
    open_folders_.erase(folder);
    return;
  }
  const std::string prefix = path.back() == '/' ? path : path + "/";
  std::vector<FolderEntry> entries;
  while (struct dirent* entry = ::readdir(dir)) {
    // This covers . and .. as well as hidden names, before a stat is spent on them.
    if (entry->d_name[0] == '.') continue;
    FolderEntry found;
    found.name = entry->d_name;
    struct stat st;
    // A name whose stat fails, such as a dangling link, keeps the type kOther, and folder_listing
    // passes it over.
    if (::stat((prefix + found.name).c_str(), &st) == 0) {
      found.type = S_ISDIR(st.st_mode)   ? FolderEntry::Type::kFolder
                   : S_ISREG(st.st_mode) ? FolderEntry::Type::kFile
                                         : FolderEntry::Type::kOther;
    }
    entries.push_back(std::move(found));
  }
  ::closedir(dir);
  const FolderListing listing = folder_listing(std::move(entries), has_audio_extension);

  // The sheets first, so that the audio files they read are not listed
  // again as whole files, wherever they stand in the name order.
  std::map<std::string, std::vector<CueTrack>> sheets;
  for (const std::string& name : listing.files) {
    if (input_kind(name) != InputKind::kCueSheet) continue;
    std::vector<CueTrack> tracks;
    // read_sheet has already left the message; with no entry in sheets, the second pass skips this
    // name.
    if (!read_sheet(prefix + name, &tracks)) continue;
    for (const CueTrack& track : tracks) {
      FileId id;
      // Data tracks hide no file. The identities stay for the rest of the walk, so a sheet naming
      // disc1/side.wav also hides that file once the walk goes down into disc1.
      if (track.audio && identity_of(beside(prefix + name, track.file), &id))
        read_by_sheets_.insert(id);
    }
    sheets[name] = std::move(tracks);
  }
  for (const std::string& name : listing.files) {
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
      messages_.push_back(listed_once_notice(child, earlier->second));
      continue;
    }
    // Only a file that gave a song is noted as listed; one that failed adds no song and is tried
    // again if another name reaches it.
    const std::size_t before = songs_.size();
    add_audio_file(child);
    if (songs_.size() > before) listed_in_walk_.emplace_back(id, child);
  }
  for (const std::string& name : listing.folders) add_folder(prefix + name);
  open_folders_.erase(folder);
}

// Appends the file's content to *bytes. Each false return comes after fail, so callers leave
// without a message of their own.
bool InputWalk::read_bytes(const std::string& path, const char* what, std::string* bytes) {
  remember(path);
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    fail(path, std::strerror(errno));
    return false;
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal cut the read short before any data came; nothing is lost by trying again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may change errno, so the reason is saved first.
      const int error = errno;
      ::close(fd);
      fail(path, std::strerror(error));
      return false;
    }
    if (n == 0) break;
    // Checked before appending, so *bytes stays within the limit; a file of exactly 16777216 bytes
    // still passes.
    if (bytes->size() + static_cast<std::size_t>(n) > kMaxSheetBytes) {
      ::close(fd);
      fail(path, std::string("more than 16 MiB, too large for ") + what);
      return false;
    }
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

void InputWalk::add_playlist(const std::string& path) {
  std::string bytes;
  if (!read_bytes(path, "a playlist", &bytes)) return;
  for (const PlaylistEntry& entry : read_m3u(bytes)) {
    AudioFile file;
    std::string error = "not a file on this machine";
    // For an entry that is not local the && stops before the disk is touched, and the preset error
    // text stands.
    const bool read = entry.local && read_audio(beside(path, entry.location), &file, &error);
    EntryResult result = playlist_entry_song(path, entry, read ? &file : nullptr, error);
    if (result.ok) {
      songs_.push_back(std::move(result.song));
    } else {
      messages_.push_back(result.message);
      failed_ = true;
    }
  }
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
    // A length is a count with its rate per second: 441000 samples at 44100, or 10000 milliseconds
    // at 1000, are both ten seconds.
    audio.length = found.sample_rate > 0 ? FileLength{found.sample_frames, found.sample_rate}
                                         : FileLength{found.length_ms, 1000};
    return audio;
  }
  struct stat st;
  // Only these two errors mean the file is not there. Otherwise missing stays false, and
  // cue_sheet_songs leaves out every audio track of this file.
  audio.missing = ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
  audio.error = "cannot read its audio file " + file + ": " + reason;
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
