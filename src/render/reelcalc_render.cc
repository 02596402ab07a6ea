#include "render/reelcalc_render.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "audio/side_cue.h"
#include "audio/side_fit.h"
#include "audio/side_layout.h"
#include "audio/side_output.h"
#include "audio/side_render.h"
#include "port/folder_view.h"
#include "port/write_all.h"
#include "render/render_options.h"
#include "text/decimal.h"
#include "text/file_paths.h"
#include "text/printable.h"
#include "text/side_playlist_reader.h"
#include "text/time_values.h"

namespace reelcalc {
namespace {

// A playlist is read up to this size; a side's is a few kilobytes.
constexpr std::size_t kMostPlaylistBytes = std::size_t{16} << 20;

void say(int fd, const std::string& text) { write_all(fd, text); }

void complain(const std::string& message) {
  say(2, "reelcalc-render: " + printable_for_terminal(message) + "\n");
}

// A name as messages show it: a path of megabytes would bury the message.
std::string shown(const std::string& name) { return shown_name(name); }

// Opens path to read without waiting on it (a named pipe with no writer
// would hold the run forever), as a plain file only; -1 with the reason.
// What is no plain file is not even opened: opening a device may act on it
// (a tape drive rewinds).
int open_plain_file(const std::string& path, FileInfo* identity, std::string* error) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    *error = "not a plain file";
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return -1;
  }
  *identity = input_identity(fd);
  if (identity->kind != FileInfo::Kind::kRegular) {
    ::close(fd);
    *error = "not a plain file";
    return -1;
  }
  return fd;
}

// Reads a side's playlist a part at a time, and stops at the first line
// that fails: a file that is no side's playlist is not read to its end.
bool read_playlist_file(const std::string& path, SidePlaylist* side, FileInfo* identity,
                        std::string* error) {
  const int fd = open_plain_file(path, identity, error);
  if (fd < 0) return false;
  SidePlaylistReader reader;
  std::string pending;
  std::size_t total = 0;
  bool ok = true, done = false;
  char buffer[65536];
  while (ok && !done) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    done = n == 0;
    total += static_cast<std::size_t>(n);
    if (total > kMostPlaylistBytes) {
      *error = "too big for a side's playlist";
      ::close(fd);
      return false;
    }
    // Only the new part is searched for line ends: a line of megabytes
    // is scanned once.
    std::size_t from = 0, end = pending.size();
    pending.append(buffer, static_cast<std::size_t>(n));
    for (; ok && (end = pending.find('\n', end)) != std::string::npos; from = ++end)
      ok = reader.line(std::string_view(pending).substr(from, end - from));
    pending.erase(0, from);
    if (ok && done && !pending.empty()) ok = reader.line(pending);
  }
  ::close(fd);
  if (!ok || !reader.finish()) {
    *error = reader.error();
    return false;
  }
  *side = std::move(reader.side());
  return true;
}

// The file can be read: it is there, a plain file, and opens.
bool check_readable(const std::string& path, FileInfo* identity, std::string* error) {
  const int fd = open_plain_file(path, identity, error);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// The folder -o names is there and is a folder.
bool check_output_folder(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) {
    complain(folder + ": " + std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    complain(folder + ": not a folder");
    return false;
  }
  return true;
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// path without its extension (the part from the last '.' of its last name).
std::string without_extension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1))
    return path;
  return path.substr(0, dot);
}

std::string extension_of(const std::string& path) {
  const std::string stem = without_extension(path);
  return lower(path.substr(stem.size()));
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string decibels(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f", value);
  return text;
}

std::string peak_text(std::int32_t peak, int bits) {
  if (peak == 0) return "silent";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dBFS",
                20.0 * std::log10(peak / static_cast<double>(std::int64_t{1} << (bits - 1))));
  return text;
}

// The side's file: beside its playlist, in the folder -o names, or the
// file -o names.
std::string side_output_name(const std::string& playlist, const RenderOptions& options) {
  if (output_is_folder(options))
    return *options.output + base_name(without_extension(playlist)) + ".flac";
  return options.output ? *options.output : without_extension(playlist) + ".flac";
}

// One side: its playlist read, its songs found, its files checked, and
// rendered into `output` and its cue sheet.
struct Side {
  std::string playlist;
  SidePlaylist plan;
  std::vector<SideSong> songs;
  std::string output, cue;
  SideFormat format = SideFormat::kFlac;
};

// Reads the side's playlist and finds its songs, adding the files it reads
// to *inputs.
bool read_side(const std::string& playlist, const RenderOptions& options, Side* side,
               InputFiles* inputs) {
  side->playlist = playlist;
  std::string error;
  FileInfo identity;
  if (!read_playlist_file(playlist, &side->plan, &identity, &error)) {
    complain(shown(playlist) + ": " + error);
    return false;
  }
  inputs->add(identity);
  if (side->plan.songs.empty()) {
    complain(shown(playlist) + ": the side has no songs");
    return false;
  }
  const std::string folder = folder_of_path(playlist);
  for (std::size_t i = 0; i < side->plan.songs.size(); ++i) {
    const PlaylistSong& entry = side->plan.songs[i];
    SideSong song;
    song.title = entry.title;
    song.listed_seconds = entry.seconds;
    song.span.is_track = entry.is_track;
    song.span.start_frames = entry.start_frames;
    song.span.end_frames = entry.is_track ? entry.end_frames : -1;
    std::string where = shown(playlist) + ": song ";
    append_decimal(where, static_cast<std::int64_t>(i + 1));
    where += ", " + shown(entry.title) + ": ";
    if (!playlist_entry_path(entry.location, folder, &song.path, &error)) {
      complain(where + shown(entry.location) + ": " + error);
      return false;
    }
    if (!check_readable(song.path, &identity, &error)) {
      complain(where + shown(song.path) + ": " + error);
      return false;
    }
    inputs->add(identity);
    side->songs.push_back(std::move(song));
  }
  side->output = side_output_name(playlist, options);
  side->cue = without_extension(side->output) + ".cue";
  return true;
}

RenderSettings side_settings(const Side& side, const RenderOptions& options) {
  RenderSettings settings;
  settings.rate = options.rate;
  settings.bits = options.bits;
  settings.parts.lead_in_ms = options.lead_in_ms;
  settings.parts.tone_ms = options.tone_ms;
  settings.parts.tone_hz = options.tone_hz;
  settings.parts.tone_level_db = options.tone_level;
  settings.parts.lead_out_ms = options.lead_out_ms;
  settings.loudness = options.loudness;
  settings.peak = options.peak;
  settings.title = side.plan.name;
  settings.encoder = std::string("reelcalc-render ") + REELCALC_VERSION;
  return settings;
}

// The side's outputs checked against every input of the run, and its fit
// before any work.
bool check_side(const RenderOptions& options, const InputFiles& inputs, Side* side) {
  const std::string extension = extension_of(side->output);
  if (extension == ".flac") {
    side->format = SideFormat::kFlac;
  } else if (extension == ".wav") {
    side->format = SideFormat::kWav;
  } else {
    complain(shown(side->output) + ": the output's name must end in .flac or .wav");
    return false;
  }
  std::string refusal = output_refusal(side->output, inputs);
  if (refusal.empty()) refusal = cue_name_refusal(base_name(side->output));
  const std::string* refused = &side->output;
  if (refusal.empty()) {
    std::vector<std::string> titles;
    for (const SideSong& song : side->songs) titles.push_back(song.title);
    refusal = cue_refusal(side->cue, base_name(side->output), side->plan.name, titles, inputs);
    refused = &side->cue;
  }
  if (!refusal.empty()) {
    complain(shown(*refused) + ": will not write it: " + refusal);
    return false;
  }
  std::vector<SongLength> lengths;
  for (const SideSong& song : side->songs)
    lengths.push_back(song_length_before_decoding(song, options.rate));
  refusal =
      side_fit_refusal(side->songs, lengths, side->plan.gap, side_settings(*side, options).parts,
                       side->plan.MaxTime, options.rate, options.bits, side->format);
  if (!refusal.empty()) {
    complain(shown(side->playlist) + ": " + refusal + "; nothing written");
    return false;
  }
  return true;
}

// Where a file will be: its folder as it really is (every link followed)
// and its name, so that two names of one file not there yet still meet.
std::string real_place(const std::string& path, const FolderView& view) {
  const std::string folder = absolute_path(folder_of_path(path), view);
  std::string real;
  if (!view.real_path(folder, &real)) real = folder;
  if (real.empty() || real.back() != '/') real += '/';
  return real + base_name(path);
}

// Standard output and error stay open on their numbers for the whole run
// (on /dev/null where the run started without them), so that no file it
// opens takes their place and receives its messages. True when standard
// output was there.
bool keep_standard_streams() {
  bool output_open = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    if (fd == 1) output_open = false;
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
  return output_open;
}

// The line on a terminal's standard error that shows how far a side is.
class ProgressLine {
 public:
  ProgressLine(const std::string& name, int rate, std::size_t songs)
      : name_(name), rate_(rate), songs_(songs), on_(::isatty(2)) {}
  ~ProgressLine() { clear(); }

  // song: the one being written, from 0.
  void show(std::size_t song, std::int64_t written) {
    if (!on_) return;
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    shown_ = true;
    std::string line = "\rreelcalc-render: " + name_ + ": song ";
    append_decimal(line, static_cast<std::int64_t>(song + 1));
    line += " of ";
    append_decimal(line, static_cast<std::int64_t>(songs_));
    line += ", " + format_total_time(written / rate_) + " written\033[K";
    say(2, line);
  }

  void clear() {
    if (shown_) say(2, "\r\033[K");
    shown_ = false;
  }

 private:
  std::string name_;
  int rate_;
  std::size_t songs_;
  bool on_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_;
};

// The cue sheet's marks: the tone as a track of its own, then each song.
std::vector<CueMark> side_marks(const Side& side, const SideRendered& rendered) {
  std::vector<CueMark> marks;
  if (rendered.tone_samples > 0) marks.push_back(CueMark{"Level tone", 0});
  for (std::size_t i = 0; i < rendered.songs.size(); ++i)
    marks.push_back(CueMark{side.songs[i].title, rendered.songs[i].start});
  return marks;
}

// How a side's render ended: written, failed, or failed with standard
// output, which ends the run (quietly where its reader is gone).
enum class Rendered { kWritten, kFailed, kRunEnds };

Rendered render_one(const Side& side, const RenderOptions& options) {
  std::string error;
  // A render killed before (kill -9) left its temporaries beside these.
  remove_stale_temporaries(side.output);
  remove_stale_temporaries(side.cue);
  PendingFile audio, cue;
  if (!audio.create(side.output, &error) || !cue.create(side.cue, &error)) {
    complain(shown(side.output) + ": " + error);
    return Rendered::kFailed;
  }
  const RenderSettings settings = side_settings(side, options);
  const std::string name = printable_for_terminal(shown(side.output));
  ProgressLine progress(name, options.rate, side.songs.size());
  std::size_t current = 0;
  // The first failure to write standard output: the side is then not
  // kept, since its lines were lost.
  int output_failure = 0;
  auto say_out = [&](const std::string& text) {
    if (output_failure == 0) output_failure = write_all(1, text);
  };
  RenderEvents events;
  events.progress = [&](std::int64_t written) { progress.show(current, written); };
  events.song_written = [&](std::size_t i, const SongRendered& song) {
    current = i;
    if (options.loudness || song.held != GainHeld::kNo) {
      progress.clear();
      std::string line = name + ": song ";
      append_decimal(line, static_cast<std::int64_t>(i + 1));
      say_out(line + ", " + printable_for_terminal(shown(side.songs[i].title)) + ": " +
              song_gain_text(song.measured, song.loudness, song.sample_peak, song.gain_db,
                             song.held, song.reached) +
              "\n");
    }
    progress.show(i, song.start);
  };
  SideRendered rendered;
  const bool ok = render_side(side.songs, side.plan.gap, side.plan.MaxTime, settings, side.format,
                              audio.fd(), folder_of_path(side.output), events, &rendered, &error);
  progress.clear();
  if (!ok) {
    complain(shown(side.playlist) + ": " + error + "; nothing written");
    return Rendered::kFailed;
  }
  const std::vector<CueMark> marks = side_marks(side, rendered);
  // The lead-in is the first song's pregap, after the tone.
  const CuePregap pregap{rendered.tone_samples > 0 ? 1u : 0u,
                         static_cast<std::int64_t>(rendered.tone_samples)};
  // Both files on the disk before either takes its name: a failure here
  // leaves the user's files as they were.
  if (!cue.write(side_cue_text(base_name(side.output), side.plan.name, marks, options.rate, pregap),
                 &error) ||
      !audio.flush(&error) || !cue.flush(&error)) {
    complain(shown(side.output) + ": " + error + "; nothing written");
    return Rendered::kFailed;
  }
  std::string summary = name + ": ";
  append_decimal(summary, static_cast<std::int64_t>(rendered.songs.size()));
  summary += rendered.songs.size() == 1 ? " song, " : " songs, ";
  summary += sample_time_text(rendered.samples, options.rate) + " (";
  append_decimal(summary, rendered.samples);
  summary += " samples at ";
  append_decimal(summary, static_cast<std::int64_t>(options.rate));
  summary += " Hz) of " + format_total_time(side.plan.MaxTime) + ", peak " +
             peak_text(rendered.peak, options.bits);
  if (rendered.side_gain_db)
    summary += ", side gain " + decibels(*rendered.side_gain_db) + " dB to " +
               decibels(*options.peak) + " dBTP";
  summary += ", " + tape_left_text(rendered.samples, rendered.max_samples, options.rate) + "\n";
  // Said before the files take their names, so that a run whose output
  // fails (a full disk, a closed pipe) changes nothing.
  say_out(summary);
  if (output_failure != 0) {
    if (output_failure != EPIPE)
      complain(name + ": cannot write to standard output: " + std::strerror(output_failure) +
               "; nothing written");
    return Rendered::kRunEnds;
  }
  struct stat before;
  const bool audio_was_there = ::lstat(side.output.c_str(), &before) == 0;
  if (!audio.commit(&error)) {
    complain(shown(side.output) + ": " + error + "; nothing written");
    return Rendered::kFailed;
  }
  if (!cue.commit(&error)) {
    // The side's audio without its marks: removed where this run made it;
    // a file it replaced is gone already, and the new one stays.
    if (!audio_was_there) ::unlink(side.output.c_str());
    complain(shown(side.cue) + ": " + error +
             (audio_was_there ? "; the side's audio is written without its cue sheet"
                              : "; nothing written"));
    return Rendered::kFailed;
  }
  return Rendered::kWritten;
}

}  // namespace

int run_reelcalc_render(const std::vector<std::string>& args) {
  const bool output_open = keep_standard_streams();
  RenderOptions options;
  std::string error;
  if (!parse_render_options(args, &options, &error)) {
    complain(shown(error) + " (reelcalc-render --help shows the options)");
    return 1;
  }
  if (options.help || options.version) {
    const std::string text = options.help
                                 ? render_help_text()
                                 : std::string("reelcalc-render ") + REELCALC_VERSION + "\n";
    const int failure = output_open ? write_all(1, text) : EBADF;
    if (failure == 0) return 0;
    if (failure != EPIPE)
      complain("cannot write to standard output: " + std::string(std::strerror(failure)));
    return 1;
  }
  if (options.playlists.empty()) {
    complain("no playlist given (reelcalc-render --help shows the options)");
    return 1;
  }
  if (options.output && !output_is_folder(options) && options.playlists.size() > 1) {
    complain(
        "-o names the file of one playlist only; without it, each side's file stands "
        "beside its playlist");
    return 1;
  }
  if (!output_open) {
    complain("cannot write to standard output: " + std::string(std::strerror(EBADF)) +
             "; nothing written");
    return 1;
  }
  if (output_is_folder(options) && !check_output_folder(*options.output)) return 1;
  remove_pending_files_on_signals();
  // Every side is checked before the first is rendered: no output may be
  // any input of the run (a playlist or a song of any side), and no two
  // write the same file.
  std::vector<Side> sides(options.playlists.size());
  InputFiles inputs;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    if (!read_side(options.playlists[i], options, &sides[i], &inputs)) return 1;
  }
  std::set<std::string> outputs;
  const FolderView view = system_folder_view();
  for (Side& side : sides) {
    if (!check_side(options, inputs, &side)) return 1;
    for (const std::string* name : {&side.output, &side.cue}) {
      if (!outputs.insert(real_place(*name, view)).second) {
        complain(shown(*name) + ": two playlists would write it");
        return 1;
      }
    }
  }
  int status = 0;
  for (const Side& side : sides) {
    const Rendered rendered = render_one(side, options);
    if (rendered == Rendered::kRunEnds) return 1;
    if (rendered == Rendered::kFailed) status = 1;
  }
  return status;
}

}  // namespace reelcalc
