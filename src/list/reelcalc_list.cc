#include "list/reelcalc_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "list/audio_file.h"
#include "list/list_options.h"
#include "list/playlist.h"
#include "port/write_all.h"
#include "text/file_paths.h"
#include "text/name_order.h"
#include "text/printable.h"
#include "text/song_list.h"
#include "text/song_list_writer.h"
#include "text/song_sources.h"
#include "text/time_values.h"

namespace reelcalc {

namespace {

constexpr char kUsageLine[] = "Usage: reelcalc-list [OPTION]... INPUT...\n";

constexpr char kHelp[] =
    "Writes a song list for reelcalc from audio files, folders, M3U playlists\n"
    "and CUE sheets, with the songs' titles and playing times from their tags.\n"
    "\n"
    "  --stop=N          the stop count of the list (default 0: every combination)\n"
    "  --tape=NAME       the window of one side of a tape: C46, C60, C90, C100,\n"
    "                    C110, C120, or C and its minutes (default C90)\n"
    "  --min=TIME        the shortest total (minutes:seconds), instead of the tape's\n"
    "  --max=TIME        the longest total, instead of the tape's\n"
    "  --require=TEXT    mark each song whose title or file path holds TEXT (any\n"
    "                    case) as required; may be given more than once\n"
    "  -o FILE, --output=FILE\n"
    "                    write the list to FILE instead of standard output\n"
    "  --sources         after the list, write where each song came from, so that\n"
    "                    reelcalc --playlists can name the songs' files\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n";

void print_error(const std::string& message) {
  // Best effort: there is nowhere left to report a failure of stderr. Names
  // from folders, playlists and sheets may hold what a terminal takes for
  // commands.
  write_all(STDERR_FILENO, "reelcalc-list: " + printable_for_terminal(message) + "\n");
}

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string extension_of(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return lower_ascii(path.substr(dot + 1));
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

// A path written inside a playlist or a sheet, taken from the folder the
// playlist or sheet stands in unless it is absolute.
std::string beside(const std::string& list_path, const std::string& written) {
  if (!written.empty() && written[0] == '/') return written;
  return folder_of(list_path) + written;
}

// The seconds a file needs, from its exact length in samples where the
// format gives it, else from its milliseconds.
std::int64_t seconds_of(const AudioFile& file) {
  if (file.sample_rate > 0) return seconds_rounded_up(file.sample_frames, file.sample_rate);
  return seconds_rounded_up(file.length_ms);
}

// A file's length in whole milliseconds, never less than it is.
std::int64_t milliseconds_of(const AudioFile& file) {
  if (file.sample_rate > 0)
    return (file.sample_frames * 1000 + file.sample_rate - 1) / file.sample_rate;
  return file.length_ms;
}

// The most a playlist or a CUE sheet may hold; a real one is a few
// kilobytes, and a huge file named like one is read no further.
constexpr std::size_t kMaxSheetBytes = std::size_t{16} << 20;

struct FoundSong {
  std::string title;
  std::int64_t seconds = 0;
  std::string path;  // the file it comes from (for --require), or the stream's URL
  SongSource::Kind kind = SongSource::Kind::kFile;
  std::int64_t start_frames = 0;  // a CUE track: the part of the file it plays
  std::int64_t end_frames = 0;
};

// A playlist line in a message: the start of one too long to be a path.
std::string shown_location(const std::string& location) {
  constexpr std::size_t kMost = 300;
  return location.size() <= kMost ? location : location.substr(0, kMost) + "...";
}

// Gathers the songs of every input in order, and remembers every file it
// read so that the list is never written over one of them.
class Collector {
 public:
  const std::vector<FoundSong>& songs() const { return songs_; }
  bool failed() const { return !messages_.empty(); }
  // Why each song that could not be had was left out, in input order.
  const std::vector<std::string>& messages() const { return messages_; }

  // True when st is that of a file given or read as an input.
  bool was_read(const struct stat& st) const {
    return read_files_.count({st.st_dev, st.st_ino}) > 0;
  }

  void add_input(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return fail(path, std::strerror(errno));
    // Even an input that turns out unreadable is one the list must not replace.
    read_files_.insert({st.st_dev, st.st_ino});
    if (S_ISDIR(st.st_mode)) {
      std::set<std::pair<dev_t, ino_t>> open_folders;
      size_t before = songs_.size();
      size_t failures_before = messages_.size();
      add_folder(path, &open_folders);
      if (songs_.size() == before && messages_.size() == failures_before)
        fail(path, "the folder holds no audio files");
      return;
    }
    std::string extension = extension_of(path);
    if (extension == "m3u" || extension == "m3u8") return add_playlist(path);
    if (extension == "cue") return add_cue_sheet(path);
    add_audio_file(path, path);
  }

 private:
  void fail(const std::string& where, const std::string& reason) {
    messages_.push_back(where + ": " + reason);
  }

  void remember(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) read_files_.insert({st.st_dev, st.st_ino});
  }

  void add(std::string title, std::int64_t seconds, std::string path,
           SongSource::Kind kind = SongSource::Kind::kFile) {
    FoundSong song;
    song.title = std::move(title);
    song.seconds = seconds;
    song.path = std::move(path);
    song.kind = kind;
    songs_.push_back(std::move(song));
  }

  bool read_audio(const std::string& path, AudioFile* file, std::string* error) {
    remember(path);
    return read_audio_file(path, file, error);
  }

  void add_audio_file(const std::string& path, const std::string& where) {
    AudioFile file;
    std::string error;
    if (!read_audio(path, &file, &error)) return fail(where, error);
    add(song_title(file.artist, file.title, file_stem(path)), seconds_of(file), path);
  }

  // Files first, in name order as a file manager shows it, then each
  // subfolder, also in name order. Hidden names (a leading dot) are passed
  // over, as a file manager does.
  void add_folder(const std::string& path, std::set<std::pair<dev_t, ino_t>>* open_folders) {
    struct stat folder_stat;
    if (::stat(path.c_str(), &folder_stat) != 0) return fail(path, std::strerror(errno));
    // A link back up the tree would never end.
    if (!open_folders->insert({folder_stat.st_dev, folder_stat.st_ino}).second) return;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
      fail(path, std::strerror(errno));
      open_folders->erase({folder_stat.st_dev, folder_stat.st_ino});
      return;
    }
    std::vector<std::string> names;
    while (struct dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), name_before);
    std::string prefix = path.back() == '/' ? path : path + "/";
    std::vector<std::string> folders;
    for (const std::string& name : names) {
      std::string child = prefix + name;
      struct stat st;
      if (::stat(child.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        folders.push_back(child);
      } else if (S_ISREG(st.st_mode) && has_audio_extension(name)) {
        add_audio_file(child, child);
      }
    }
    for (const std::string& folder : folders) add_folder(folder, open_folders);
    open_folders->erase({folder_stat.st_dev, folder_stat.st_ino});
  }

  // Reads a playlist or a sheet (`what`) whole, up to kMaxSheetBytes.
  bool read_bytes(const std::string& path, const char* what, std::string* bytes) {
    remember(path);
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
      fail(path, std::strerror(errno));
      return false;
    }
    char buffer[1 << 16];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        int error = errno;
        ::close(fd);
        fail(path, std::strerror(error));
        return false;
      }
      if (n == 0) break;
      if (bytes->size() + static_cast<size_t>(n) > kMaxSheetBytes) {
        ::close(fd);
        fail(path, std::string("more than 16 MiB, too large for ") + what);
        return false;
      }
      bytes->append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
  }

  // The file's own length and tags win; #EXTINF stands in for a file that
  // cannot be read, and its text for a title the tags do not give.
  void add_playlist(const std::string& path) {
    std::string bytes;
    if (!read_bytes(path, "a playlist", &bytes)) return;
    for (const PlaylistEntry& entry : read_m3u(bytes)) {
      std::string where = path + ": line " + std::to_string(entry.line) + " (" +
                          shown_location(entry.location) + ")";
      std::string file_path = entry.local ? beside(path, entry.location) : entry.location;
      AudioFile file;
      std::string error = "not a file on this machine";
      if (entry.local && read_audio(file_path, &file, &error)) {
        std::string fallback =
            entry.extinf_title.empty() ? file_stem(file_path) : entry.extinf_title;
        add(song_title(file.artist, file.title, fallback), seconds_of(file), file_path);
      } else if (entry.extinf_ms > 0) {
        add(song_title("", entry.extinf_title, file_stem(entry.location)),
            seconds_rounded_up(entry.extinf_ms), file_path,
            entry.local ? SongSource::Kind::kFile : SongSource::Kind::kUrl);
      } else {
        fail(where, error + ", and no #EXTINF length stands in for it");
      }
    }
  }

  // What a sheet's audio file gave when it was read, once for the sheet.
  struct SheetAudio {
    bool read = false;
    bool missing = false;  // it is not there: the marks still time the tracks before its last
    std::string error;     // why it gives no length
    std::int64_t length_ms = 0;
  };

  SheetAudio read_sheet_audio(const std::string& sheet, const std::string& file) {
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
      audio.length_ms = milliseconds_of(found);
      return audio;
    }
    struct stat st;
    audio.missing = ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
    audio.error = "cannot read its audio file " + file + ": " + reason;
    return audio;
  }

  // A missing audio file costs only the tracks that need its length; one
  // that is there but cannot be read is no source for any of its tracks,
  // which are all left out.
  void add_cue_sheet(const std::string& path) {
    std::string bytes;
    if (!read_bytes(path, "a CUE sheet", &bytes)) return;
    std::vector<CueTrack> tracks = read_cue(bytes);
    if (tracks.empty()) return fail(path, "the sheet holds no TRACK");
    std::map<std::string, SheetAudio> files;
    for (const CueTrack& track : tracks) {
      if (track.audio && !files.count(track.file))
        files[track.file] = read_sheet_audio(path, track.file);
    }
    auto length = [&](const std::string& file, std::int64_t* length_ms, std::string* error) {
      const SheetAudio& audio = files.at(file);
      *length_ms = audio.length_ms;
      *error = audio.error;
      return audio.read;
    };
    std::vector<CueSpan> spans = cue_track_spans(tracks, length);
    for (size_t i = 0; i < tracks.size(); ++i) {
      const CueTrack& track = tracks[i];
      if (!track.audio) continue;
      const SheetAudio& audio = files.at(track.file);
      const std::string& error = audio.read || audio.missing ? spans[i].error : audio.error;
      if (!error.empty()) {
        fail(path + ": track " + std::to_string(track.number), error);
        continue;
      }
      // A track without a TITLE is named by its number, not by the sheet's file.
      std::string fallback =
          "Track " + std::string(track.number < 10 ? "0" : "") + std::to_string(track.number);
      std::string title = track.title;
      if (title.find_first_not_of(" \t") == std::string::npos) title = fallback;
      add(song_title(track.performer, title, fallback), spans[i].seconds, beside(path, track.file),
          SongSource::Kind::kTrack);
      songs_.back().start_frames = track.start_frames;
      songs_.back().end_frames = spans[i].end_frames;
    }
  }

  std::vector<FoundSong> songs_;
  std::vector<std::string> messages_;
  std::set<std::pair<dev_t, ino_t>> read_files_;
};

int usage_error(const std::string& reason) {
  print_error(reason);
  write_all(STDERR_FILENO, std::string(kUsageLine) + "Try 'reelcalc-list --help' for more.\n");
  return 1;
}

}  // namespace

int run_reelcalc_list(int argc, char** argv) {
  // A closed pipe is a write error with a message, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);

  ListOptions options;
  std::string error;
  if (!parse_list_options(std::vector<std::string>(argv + 1, argv + argc), &options, &error))
    return usage_error(error);
  if (options.help) {
    int failure = write_all(STDOUT_FILENO, std::string(kUsageLine) + kHelp);
    if (failure)
      print_error(std::string("cannot write to standard output: ") + std::strerror(failure));
    return failure ? 1 : 0;
  }
  if (options.version) {
    int failure = write_all(STDOUT_FILENO, "reelcalc-list " REELCALC_VERSION "\n");
    if (failure)
      print_error(std::string("cannot write to standard output: ") + std::strerror(failure));
    return failure ? 1 : 0;
  }
  if (options.inputs.empty()) return usage_error("no input given");

  Window window;
  tape_window(options.tape.value_or("C90"), &window);
  if (options.max_seconds && !options.tape) window.note.clear();
  if (options.min_seconds) window.min_seconds = *options.min_seconds;
  if (options.max_seconds) window.max_seconds = *options.max_seconds;
  if (window.min_seconds > window.max_seconds)
    return usage_error("the shortest total " + song_time_text(window.min_seconds) +
                       " is longer than the longest " + song_time_text(window.max_seconds));

  Collector collector;
  for (const std::string& input : options.inputs) collector.add_input(input);
  for (const std::string& message : collector.messages()) print_error(message);
  const std::vector<FoundSong>& found = collector.songs();
  if (found.size() > static_cast<size_t>(kMaxSongs)) {
    print_error(std::to_string(found.size()) + " songs in all, but a list holds at most " +
                std::to_string(kMaxSongs) + "; nothing written");
    return 1;
  }

  std::vector<ListSong> songs;
  for (const FoundSong& song : found) songs.push_back({song.title, song.seconds, false});
  bool unmatched = false;
  for (const std::string& text : options.requires_text) {
    std::string needle = lower_ascii(text);
    bool matched = false;
    for (size_t i = 0; i < found.size(); ++i) {
      if (lower_ascii(found[i].title).find(needle) != std::string::npos ||
          lower_ascii(found[i].path).find(needle) != std::string::npos) {
        songs[i].required = true;
        matched = true;
      }
    }
    if (!matched) {
      print_error("--require=" + text + " matches no song");
      unmatched = true;
    }
  }
  if (unmatched) {
    print_error("nothing written");
    return 1;
  }

  std::string text = song_list_text(options.stop, window, songs);
  if (options.sources) {
    // Paths from the list file's folder, so that the list and its music can
    // move together; absolute on standard output, which has no folder.
    const FolderView view = system_folder_view();
    std::vector<SongSource> sources;
    for (size_t i = 0; i < found.size(); ++i) {
      SongSource source;
      source.number = static_cast<int>(i) + 1;
      source.kind = found[i].kind;
      if (source.kind == SongSource::Kind::kUrl) {
        source.location = found[i].path;
      } else if (options.output) {
        source.location = path_from_folder(folder_of_path(*options.output), found[i].path, view);
      } else {
        source.location = absolute_path(found[i].path, view);
      }
      source.start_frames = found[i].start_frames;
      source.end_frames = found[i].end_frames;
      source.title = (songs[i].required ? "*" : "") + songs[i].title;
      sources.push_back(std::move(source));
    }
    // The empty line ends the list, so that its reader never sees the block.
    text += "\n" + song_sources_text(sources);
  }
  int failure = 0;
  if (options.output) {
    const std::string& name = *options.output;
    struct stat st;
    if (::stat(name.c_str(), &st) == 0 && collector.was_read(st)) {
      print_error("refusing to overwrite the input file: " + name);
      return 1;
    }
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
      print_error("cannot create " + name + ": " + std::strerror(errno));
      return 1;
    }
    failure = write_all(fd, text);
    if (::close(fd) != 0 && !failure) failure = errno;
    if (failure) {
      print_error("cannot write " + name + ": " + std::strerror(failure));
      return 1;
    }
  } else {
    failure = write_all(STDOUT_FILENO, text);
    if (failure) {
      print_error(std::string("cannot write to standard output: ") + std::strerror(failure));
      return 1;
    }
  }

  if (::isatty(STDERR_FILENO)) {
    std::int64_t total = 0;
    for (const ListSong& song : songs) total += song.seconds;
    print_error(std::to_string(songs.size()) + (songs.size() == 1 ? " song, " : " songs, ") +
                song_time_text(total) + " in all");
  }
  return collector.failed() ? 1 : 0;
}

}  // namespace reelcalc
