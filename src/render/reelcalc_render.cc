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

bool read_whole_file(const std::string& path, std::string* bytes, struct stat* st,
                     std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  bool ok = ::fstat(fd, st) == 0 && S_ISREG(st->st_mode);
  if (!ok) *error = "not a plain file";
  char buffer[65536];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = std::strerror(errno);
      ok = false;
    } else if (n == 0) {
      break;
    } else if (bytes->size() + static_cast<std::size_t>(n) > kMostPlaylistBytes) {
      *error = "too big for a side's playlist";
      ok = false;
    } else {
      bytes->append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return ok;
}

// The file can be read: it is there, a plain file, and opens.
bool check_readable(const std::string& path, struct stat* st, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  const bool ok = ::fstat(fd, st) == 0 && S_ISREG(st->st_mode);
  ::close(fd);
  if (!ok) *error = "not a plain file";
  return ok;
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
  std::vector<struct stat> inputs;
  std::string output, cue;
  SideFormat format = SideFormat::kFlac;
};

bool prepare_side(const std::string& playlist, const RenderOptions& options, Side* side) {
  side->playlist = playlist;
  std::string bytes, error;
  struct stat st;
  if (!read_whole_file(playlist, &bytes, &st, &error)) {
    complain(playlist + ": " + error);
    return false;
  }
  side->inputs.push_back(st);
  if (!read_side_playlist(bytes, &side->plan, &error)) {
    complain(playlist + ": " + error);
    return false;
  }
  if (side->plan.songs.empty()) {
    complain(playlist + ": the side has no songs");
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
    std::string where = playlist + ": song ";
    append_decimal(where, static_cast<std::int64_t>(i + 1));
    where += ", " + entry.title + ": ";
    if (!playlist_entry_path(entry.location, folder, &song.path, &error)) {
      complain(where + entry.location + ": " + error);
      return false;
    }
    if (!check_readable(song.path, &st, &error)) {
      complain(where + song.path + ": " + error);
      return false;
    }
    side->inputs.push_back(st);
    side->songs.push_back(std::move(song));
  }
  side->output = side_output_name(playlist, options);
  const std::string extension = extension_of(side->output);
  if (extension == ".flac") {
    side->format = SideFormat::kFlac;
  } else if (extension == ".wav") {
    side->format = SideFormat::kWav;
  } else {
    complain(side->output + ": the output's name must end in .flac or .wav");
    return false;
  }
  side->cue = without_extension(side->output) + ".cue";
  std::string refusal = output_refusal(side->output, side->inputs);
  const std::string* refused = &side->output;
  if (refusal.empty()) {
    refusal = cue_refusal(side->cue, base_name(side->output), side->inputs);
    refused = &side->cue;
  }
  if (!refusal.empty()) {
    complain(*refused + ": will not write it: " + refusal);
    return false;
  }
  return true;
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

// The cue sheet's marks: the tone as a track of its own, then each song.
std::vector<CueMark> side_marks(const Side& side, const SideRendered& rendered) {
  std::vector<CueMark> marks;
  if (rendered.tone_samples > 0) marks.push_back(CueMark{"Level tone", 0});
  for (std::size_t i = 0; i < rendered.songs.size(); ++i)
    marks.push_back(CueMark{side.songs[i].title, rendered.songs[i].start});
  return marks;
}

bool render_one(const Side& side, const RenderOptions& options) {
  std::string error;
  PendingFile audio, cue;
  if (!audio.create(side.output, &error) || !cue.create(side.cue, &error)) {
    complain(side.output + ": " + error);
    return false;
  }
  const RenderSettings settings = side_settings(side, options);
  const std::string shown = printable_for_terminal(side.output);
  ProgressLine progress(shown, options.rate, side.songs.size());
  std::size_t current = 0;
  RenderEvents events;
  events.progress = [&](std::int64_t written) { progress.show(current, written); };
  events.song_written = [&](std::size_t i, const SongRendered& song) {
    current = i;
    if (options.loudness || song.held != GainHeld::kNo) {
      progress.clear();
      std::string line = shown + ": song ";
      append_decimal(line, static_cast<std::int64_t>(i + 1));
      say(1, line + ", " + printable_for_terminal(side.songs[i].title) + ": " +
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
    complain(side.playlist + ": " + error + "; nothing written");
    return false;
  }
  const std::vector<CueMark> marks = side_marks(side, rendered);
  // The lead-in is the first song's pregap, after the tone.
  const CuePregap pregap{rendered.tone_samples > 0 ? 1u : 0u,
                         static_cast<std::int64_t>(rendered.tone_samples)};
  if (!cue.write(side_cue_text(base_name(side.output), side.plan.name, marks, options.rate, pregap),
                 &error) ||
      !audio.commit(&error) || !cue.commit(&error)) {
    complain(side.output + ": " + error);
    ::unlink(side.output.c_str());
    return false;
  }
  std::string summary = shown + ": ";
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
  say(1, summary);
  return true;
}

}  // namespace

int run_reelcalc_render(const std::vector<std::string>& args) {
  RenderOptions options;
  std::string error;
  if (!parse_render_options(args, &options, &error)) {
    complain(error + " (reelcalc-render --help shows the options)");
    return 1;
  }
  if (options.help) {
    say(1, render_help_text());
    return 0;
  }
  if (options.version) {
    say(1, std::string("reelcalc-render ") + REELCALC_VERSION + "\n");
    return 0;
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
  if (output_is_folder(options) && !check_output_folder(*options.output)) return 1;
  remove_pending_files_on_signals();
  // Every side is checked before the first is rendered, and no two write
  // the same file.
  std::vector<Side> sides(options.playlists.size());
  std::set<std::string> outputs;
  const FolderView view = system_folder_view();
  for (std::size_t i = 0; i < sides.size(); ++i) {
    if (!prepare_side(options.playlists[i], options, &sides[i])) return 1;
    if (!outputs.insert(absolute_path(sides[i].output, view)).second) {
      complain(sides[i].output + ": two playlists would write it");
      return 1;
    }
  }
  int status = 0;
  for (const Side& side : sides) {
    if (!render_one(side, options)) status = 1;
  }
  return status;
}

}  // namespace reelcalc
