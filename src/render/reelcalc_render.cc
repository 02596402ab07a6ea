#include "render/reelcalc_render.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

#include "audio/side_cue.h"
#include "audio/side_fit.h"
#include "audio/side_layout.h"
#include "audio/side_output.h"
#include "audio/side_render.h"
#include "port/env.h"
#include "port/input_files.h"
#include "render/render_options.h"
#include "text/ascii_text.h"
#include "text/decimal.h"
#include "text/file_paths.h"
#include "text/notices.h"
#include "text/printable.h"
#include "text/progress_line.h"
#include "text/side_playlist_reader.h"
#include "text/time_values.h"

namespace reelcalc {
namespace {

// A playlist is read up to this size; a side's is a few kilobytes.
constexpr std::size_t kMostPlaylistBytes = std::size_t{16} << 20;

// The progress line is redrawn this often at most.
constexpr double kRedrawSeconds = 0.2;

// Best effort, as every message on standard error: there is nowhere left
// to report its failure.
void complain(Env& env, const std::string& message) {
  if (env.standard_error() == Env::kNoHandle) return;
  env.write_all(env.standard_error(), "reelcalc-render: " + printable_for_terminal(message) + "\n");
}

// A name as messages show it: a path of megabytes would bury the message.
std::string shown(const std::string& name) { return shown_name(name); }

std::string errno_text(int error) {
  return error == Env::kNotPlainFile ? "not a plain file" : std::strerror(error);
}

// Opens path to read without waiting on it (a named pipe with no writer
// would hold the run forever), as a plain file only; kNoHandle with the
// reason. What is no plain file is not even opened: opening a device may
// act on it (a tape drive rewinds).
int open_plain_file(Env& env, const std::string& path, FileInfo* identity, std::string* error) {
  const FileInfo named = env.info(path);
  if (named.exists() && named.kind != FileInfo::Kind::kRegular) {
    *error = "not a plain file";
    return Env::kNoHandle;
  }
  int failure = 0;
  const int handle = env.open_plain_to_read(path, &failure);
  if (handle == Env::kNoHandle) {
    *error = errno_text(failure);
    return Env::kNoHandle;
  }
  *identity = env.info(handle);
  return handle;
}

// Reads a side's playlist a part at a time, and stops at the first line
// that fails: a file that is no side's playlist is not read to its end.
bool read_playlist_file(Env& env, const std::string& path, SidePlaylist* side, FileInfo* identity,
                        std::string* error) {
  const int handle = open_plain_file(env, path, identity, error);
  if (handle == Env::kNoHandle) return false;
  SidePlaylistReader reader;
  std::string pending;
  std::size_t total = 0;
  bool ok = true, done = false;
  std::vector<char> buffer(65536);
  while (ok && !done) {
    int failure = 0;
    const long n = env.read(handle, buffer.data(), buffer.size(), &failure);
    if (n < 0 || (total += static_cast<std::size_t>(n)) > kMostPlaylistBytes) {
      *error = n < 0 ? std::strerror(failure) : "too big for a side's playlist";
      env.close(handle);
      return false;
    }
    done = n == 0;
    // Only the new part is searched for line ends: a line of megabytes
    // is scanned once.
    std::size_t from = 0, end = pending.size();
    pending.append(buffer.data(), static_cast<std::size_t>(n));
    for (; ok && (end = pending.find('\n', end)) != std::string::npos; from = ++end)
      ok = reader.line(std::string_view(pending).substr(from, end - from));
    pending.erase(0, from);
    if (ok && done && !pending.empty()) ok = reader.line(pending);
  }
  env.close(handle);
  if (!ok || !reader.finish()) {
    *error = reader.error();
    return false;
  }
  *side = std::move(reader.side());
  return true;
}

// The file can be read: it is there, a plain file, and opens.
bool check_readable(Env& env, const std::string& path, FileInfo* identity, std::string* error) {
  const int handle = open_plain_file(env, path, identity, error);
  if (handle == Env::kNoHandle) return false;
  env.close(handle);
  return true;
}

// The folder -o names is there and is a folder.
bool check_output_folder(Env& env, const std::string& folder) {
  const FileInfo info = env.info(folder);
  if (!info.exists()) {
    complain(env, folder + ": " + std::strerror(info.error));
    return false;
  }
  if (info.kind != FileInfo::Kind::kFolder) {
    complain(env, folder + ": not a folder");
    return false;
  }
  return true;
}

std::string extension_of(const std::string& path) {
  return lower_ascii(path.substr(path_without_extension(path).size()));
}

// The sign is always written, so that a gain of 3 reads "+3.0".
std::string decibels(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f", value);
  return text;
}

// Zero is set apart because its logarithm is minus infinity. Full scale is 2^(bits - 1): at 16
// bits that is 32768, so a peak of 16384 gives 20 * log10(0.5), or "-6.0 dBFS".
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
    return *options.output + name_of_path(path_without_extension(playlist)) + ".flac";
  return options.output ? *options.output : path_without_extension(playlist) + ".flac";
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

// Finds the song of the playlist's entry i, adding its file to *inputs.
bool find_song(Env& env, const Side& side, std::size_t i, SideSong* song, InputFiles* inputs) {
  const PlaylistSong& entry = side.plan.songs[i];
  song->title = entry.title;
  song->listed_seconds = entry.seconds;
  song->span.is_track = entry.is_track;
  song->span.start_frames = entry.start_frames;
  song->span.end_frames = entry.is_track ? entry.end_frames : -1;
  std::string where = shown(side.playlist) + ": song ";
  append_decimal(where, static_cast<std::int64_t>(i + 1));
  where += ", " + shown(entry.title) + ": ";
  std::string error;
  if (!playlist_entry_path(entry.location, folder_of_path(side.playlist), &song->path, &error)) {
    complain(env, where + shown(entry.location) + ": " + error);
    return false;
  }
  if (!check_readable(env, song->path, &song->file, &error)) {
    complain(env, where + shown(song->path) + ": " + error);
    return false;
  }
  inputs->add(song->file);
  return true;
}

// Reads the side's playlist and finds its songs, adding the files it reads
// to *inputs.
bool read_side(Env& env, const std::string& playlist, const RenderOptions& options, Side* side,
               InputFiles* inputs) {
  side->playlist = playlist;
  std::string error;
  FileInfo identity;
  if (!read_playlist_file(env, playlist, &side->plan, &identity, &error)) {
    complain(env, shown(playlist) + ": " + error);
    return false;
  }
  inputs->add(identity);
  if (side->plan.songs.empty()) {
    complain(env, shown(playlist) + ": the side has no songs");
    return false;
  }
  for (std::size_t i = 0; i < side->plan.songs.size(); ++i) {
    SideSong song;
    if (!find_song(env, *side, i, &song, inputs)) return false;
    side->songs.push_back(std::move(song));
  }
  side->output = side_output_name(playlist, options);
  side->cue = path_without_extension(side->output) + ".cue";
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

// Why the side's files may not be written (its audio file's name, or its
// cue sheet, checked against every input of the run), or "", with the
// name refused.
std::string output_files_refusal(Env& env, const InputFiles& inputs, const Side& side,
                                 const std::string** refused) {
  std::string refusal = output_refusal(env, side.output, inputs);
  if (refusal.empty()) refusal = cue_name_refusal(name_of_path(side.output));
  *refused = &side.output;
  if (!refusal.empty()) return refusal;
  std::vector<std::string> titles;
  for (const SideSong& song : side.songs) titles.push_back(song.title);
  *refused = &side.cue;
  return cue_refusal(env, side.cue, name_of_path(side.output), side.plan.name, titles, inputs);
}

// The side's outputs checked against every input of the run, and its fit
// before any work.
bool check_side(Env& env, const RenderOptions& options, const InputFiles& inputs, Side* side) {
  const std::string extension = extension_of(side->output);
  if (extension == ".flac") {
    side->format = SideFormat::kFlac;
  } else if (extension == ".wav") {
    side->format = SideFormat::kWav;
  } else {
    complain(env, shown(side->output) + ": the output's name must end in .flac or .wav");
    return false;
  }
  const std::string* refused = nullptr;
  std::string refusal = output_files_refusal(env, inputs, *side, &refused);
  if (!refusal.empty()) {
    complain(env, shown(*refused) + ": will not write it: " + refusal);
    return false;
  }
  std::vector<SongLength> lengths;
  for (const SideSong& song : side->songs)
    lengths.push_back(song_length_before_decoding(env, song, options.rate));
  refusal =
      side_fit_refusal(side->songs, lengths, side->plan.gap, side_settings(*side, options).parts,
                       side->plan.MaxTime, options.rate, options.bits, side->format);
  if (!refusal.empty()) {
    complain(env, shown(side->playlist) + ": " + refusal + "; nothing written");
    return false;
  }
  return true;
}

// The line on a terminal's standard error that shows how far a side is.
class SideProgress {
 public:
  SideProgress(Env& env, const std::string& name, int rate, std::size_t songs)
      : name_(name), rate_(rate), songs_(songs) {
    if (env.is_terminal(env.standard_error()))
      line_.emplace(env, env.standard_error(), 0.0, kRedrawSeconds);
  }
  ~SideProgress() { clear(); }

  // song: the one being written, from 0.
  void show(std::size_t song, std::int64_t written) {
    if (!line_) return;
    std::string text = "reelcalc-render: " + name_ + ": song ";
    append_decimal(text, static_cast<std::int64_t>(song + 1));
    text += " of ";
    append_decimal(text, static_cast<std::int64_t>(songs_));
    line_->show(text + ", " + format_total_time(written / rate_) + " written\033[K");
  }

  void clear() {
    if (line_) line_->finish();
  }

 private:
  std::optional<ProgressLine> line_;
  std::string name_;
  int rate_;
  std::size_t songs_;
};

// The cue sheet's marks: the tone as a track of its own, then each song.
std::vector<CueMark> side_marks(const Side& side, const SideRendered& rendered) {
  std::vector<CueMark> marks;
  if (rendered.tone_samples > 0) marks.push_back(CueMark{"Level tone", 0});
  for (std::size_t i = 0; i < rendered.songs.size(); ++i)
    marks.push_back(CueMark{side.songs[i].title, rendered.songs[i].start});
  return marks;
}

// The side's summary line: its songs, its time, its peak and what is left
// of the tape.
std::string side_summary(const std::string& name, const Side& side, const SideRendered& rendered,
                         const RenderOptions& options) {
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
  return summary + ", " + tape_left_text(rendered.samples, rendered.max_samples, options.rate) +
         "\n";
}

// How a side's render ended: written, failed, or failed with standard
// output, which ends the run (quietly where its reader is gone).
enum class Rendered { kWritten, kFailed, kRunEnds };

// A side's render: its files pending beside their names until both are
// whole and the side's lines are out.
class SideRender {
 public:
  SideRender(Env& env, const Side& side, const RenderOptions& options)
      : env_(env),
        side_(side),
        options_(options),
        name_(printable_for_terminal(shown(side.output))),
        audio_(env),
        cue_(env) {}

  Rendered run() {
    if (!start() || !render()) return Rendered::kFailed;
    if (!finish_files()) return fail(shown(side_.output), error_);
    // Said before the files take their names, so that a run whose output
    // fails (a full disk, a closed pipe) changes nothing.
    say_out(side_summary(name_, side_, rendered_, options_));
    if (output_failure_ != 0) {
      if (output_failure_ != EPIPE)
        complain(env_, name_ + ": cannot write to standard output: " +
                           std::strerror(output_failure_) + "; nothing written");
      return Rendered::kRunEnds;
    }
    return commit();
  }

 private:
  Rendered fail(const std::string& name, const std::string& error) {
    complain(env_, name + ": " + error + "; nothing written");
    return Rendered::kFailed;
  }

  // The first failure to write standard output is kept: the side is then
  // not kept, since its lines were lost.
  void say_out(const std::string& text) {
    if (output_failure_ == 0) output_failure_ = env_.write_all(env_.standard_output(), text);
  }

  bool start() {
    // A render killed before (kill -9) left its temporaries beside these.
    remove_stale_temporaries(env_, side_.output);
    remove_stale_temporaries(env_, side_.cue);
    if (!audio_.create(side_.output, &error_) || !cue_.create(side_.cue, &error_)) {
      complain(env_, shown(side_.output) + ": " + error_);
      return false;
    }
    return true;
  }

  // The song's line, where its gain is told.
  void song_line(std::size_t i, const SongRendered& song) {
    std::string line = name_ + ": song ";
    append_decimal(line, static_cast<std::int64_t>(i + 1));
    say_out(line + ", " + printable_for_terminal(shown(side_.songs[i].title)) + ": " +
            song_gain_text(song.measured, song.loudness, song.sample_peak, song.gain_db, song.held,
                           song.reached) +
            "\n");
  }

  bool render() {
    SideProgress progress(env_, name_, options_.rate, side_.songs.size());
    std::size_t current = 0;
    RenderEvents events;
    events.progress = [&](std::int64_t written) { progress.show(current, written); };
    events.song_written = [&](std::size_t i, const SongRendered& song) {
      current = i;
      if (options_.loudness || song.held != GainHeld::kNo) {
        progress.clear();
        song_line(i, song);
      }
      progress.show(i, song.start);
    };
    const bool ok = render_side(side_.songs, side_.plan.gap, side_.plan.MaxTime,
                                side_settings(side_, options_), side_.format, env_, audio_.handle(),
                                folder_of_path(side_.output), events, &rendered_, &error_);
    progress.clear();
    if (!ok) fail(shown(side_.playlist), error_);
    return ok;
  }

  // Both files whole on the disk and closed before either takes its name:
  // a failure here leaves the user's files as they were.
  bool finish_files() {
    // The lead-in is the first song's pregap, after the tone.
    const CuePregap pregap{rendered_.tone_samples > 0 ? 1u : 0u,
                           static_cast<std::int64_t>(rendered_.tone_samples)};
    return cue_.write(side_cue_text(name_of_path(side_.output), side_.plan.name,
                                    side_marks(side_, rendered_), options_.rate, pregap),
                      &error_) &&
           audio_.close(&error_) && cue_.close(&error_);
  }

  Rendered commit() {
    const bool audio_was_there = env_.info(side_.output, false).exists();
    if (!audio_.commit(&error_)) return fail(shown(side_.output), error_);
    if (!cue_.commit(&error_)) {
      // The side's audio without its marks: removed where this run made it;
      // a file it replaced is gone already, and the new one stays.
      if (!audio_was_there) env_.remove(side_.output);
      complain(env_, shown(side_.cue) + ": " + error_ +
                         (audio_was_there ? "; the side's audio is written without its cue sheet"
                                          : "; nothing written"));
      return Rendered::kFailed;
    }
    return Rendered::kWritten;
  }

  Env& env_;
  const Side& side_;
  const RenderOptions& options_;
  const std::string name_;
  PendingFile audio_, cue_;
  SideRendered rendered_;
  std::string error_;
  int output_failure_ = 0;
};

// Answers --help and --version; the run's status.
int answer_help(Env& env, const RenderOptions& options, bool output_open) {
  const std::string text =
      options.help ? render_help_text() : std::string("reelcalc-render ") + REELCALC_VERSION + "\n";
  const int failure = output_open ? env.write_all(env.standard_output(), text) : EBADF;
  if (failure == 0) return 0;
  if (failure != EPIPE)
    complain(env, "cannot write to standard output: " + std::string(std::strerror(failure)));
  return 1;
}

// Whether the options name something to render, and where.
bool check_request(Env& env, const RenderOptions& options, bool output_open) {
  if (options.playlists.empty()) {
    complain(env, "no playlist given (reelcalc-render --help shows the options)");
    return false;
  }
  if (options.output && !output_is_folder(options) && options.playlists.size() > 1) {
    complain(env,
             "-o names the file of one playlist only; without it, each side's file stands "
             "beside its playlist");
    return false;
  }
  if (!output_open) {
    complain(env, "cannot write to standard output: " + std::string(std::strerror(EBADF)) +
                      "; nothing written");
    return false;
  }
  return !output_is_folder(options) || check_output_folder(env, *options.output);
}

// Every side is checked before the first is rendered: no output may be
// any input of the run (a playlist or a song of any side), and no two
// write the same file.
bool read_sides(Env& env, const RenderOptions& options, std::vector<Side>* sides) {
  sides->resize(options.playlists.size());
  InputFiles inputs;
  for (std::size_t i = 0; i < sides->size(); ++i) {
    if (!read_side(env, options.playlists[i], options, &(*sides)[i], &inputs)) return false;
  }
  std::set<std::string> outputs;
  const FolderView view = env.folder_view();
  for (Side& side : *sides) {
    if (!check_side(env, options, inputs, &side)) return false;
    for (const std::string* name : {&side.output, &side.cue}) {
      if (!outputs.insert(real_place(*name, view)).second) {
        complain(env, shown(*name) + ": two playlists would write it");
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int run_reelcalc_render(Env& env, const std::vector<std::string>& args, bool output_open) {
  RenderOptions options;
  std::string error;
  if (!parse_render_options(args, &options, &error)) {
    complain(env, shown(error) + " (reelcalc-render --help shows the options)");
    return 1;
  }
  if (options.help || options.version) return answer_help(env, options, output_open);
  if (!check_request(env, options, output_open)) return 1;
  env.remove_pending_on_stop();
  std::vector<Side> sides;
  if (!read_sides(env, options, &sides)) return 1;
  int status = 0;
  for (const Side& side : sides) {
    const Rendered rendered = SideRender(env, side, options).run();
    if (rendered == Rendered::kRunEnds) return 1;
    if (rendered == Rendered::kFailed) status = 1;
  }
  return status;
}

}  // namespace reelcalc
