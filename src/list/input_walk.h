// The walk over the disk: reelcalc-list's inputs read in order (files,
// folders, playlists, CUE sheets) through the run's environment, each
// applied to the rules of list/list_rules.h. It remembers every file it
// read, so that the list is never written over one of them, and it stops
// once it has found more songs than a list can hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "list/list_rules.h"
#include "port/env.h"
#include "port/input_files.h"

namespace reelcalc {

// Reads the tags and the length of the audio file at path (a plain file,
// as the walk has checked), or false with the reason: read_audio_file on
// the system.
using AudioReader = std::function<bool(const std::string& path, AudioFile*, std::string*)>;

class InputWalk {
 public:
  // A walk that stops once it has more than most_songs songs.
  InputWalk(Env& env, AudioReader read_audio, std::size_t most_songs);

  // Reads one input and adds its songs.
  void add_input(const std::string& path);

  const std::vector<FoundSong>& songs() const { return songs_; }
  // What standard error shows, in input order: why each song that could
  // not be had was left out, and the notices of files listed once.
  const std::vector<std::string>& messages() const { return messages_; }
  // True when a song could not be had.
  bool failed() const { return failed_; }
  // True when the walk stopped at a song past most_songs.
  bool full() const { return songs_.size() > most_songs_; }
  // Every file given or read as an input.
  const InputFiles& inputs() const { return read_files_; }

 private:
  using FileId = std::pair<std::uint64_t, std::uint64_t>;
  void fail(const std::string& where, const std::string& reason);
  void remember(const std::string& path);
  bool read_audio(const std::string& path, AudioFile* file, std::string* error);
  void add_audio_file(const std::string& path);
  void add_folder(const std::string& path);
  bool read_bytes(const std::string& path, const char* what, std::string* bytes);
  void add_playlist(const std::string& path);
  // Reads a sheet; false with a message when it cannot be read.
  bool read_sheet(const std::string& path, std::vector<CueTrack>* tracks);
  void add_cue_sheet(const std::string& path, const std::vector<CueTrack>& tracks);
  SheetAudio read_sheet_audio(const std::string& sheet, const std::string& file);
  bool identity_of(const std::string& path, FileId* id);

  Env& env_;
  AudioReader read_audio_;
  std::size_t most_songs_;
  std::vector<FoundSong> songs_;
  std::vector<std::string> messages_;
  bool failed_ = false;
  InputFiles read_files_;
  // Within the walk of one folder input: the folders open on the way down
  // (a link back up would never end), the audio files listed (a linked
  // folder may reach one again) and those that a sheet in a folder reads.
  std::set<FileId> open_folders_;
  std::vector<std::pair<FileId, std::string>> listed_in_walk_;
  std::set<FileId> read_by_sheets_;
};

}  // namespace reelcalc
