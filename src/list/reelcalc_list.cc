#include "list/reelcalc_list.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "list/input_walk.h"
#include "list/list_options.h"
#include "list/list_rules.h"
#include "port/posix_env.h"
#include "port/whole_file.h"
#include "run/step_status.h"
#include "text/file_paths.h"
#include "text/notices.h"
#include "text/printable.h"
#include "text/song_list_reader.h"
#include "text/song_list_writer.h"
#include "text/song_sources.h"
#include "text/time_values.h"

namespace reelcalc {

namespace {

// The run's standard streams, through its environment.
class ListStreams {
 public:
  explicit ListStreams(Env& env) : env_(env) {}
  // Best effort: there is nowhere left to report a failure of stderr.
  // Names from folders, playlists and sheets may hold what a terminal
  // takes for commands.
  void error(const std::string& message) {
    env_.write_all(env_.standard_error(),
                   "reelcalc-list: " + printable_for_terminal(message) + "\n");
  }
  int usage_error(const std::string& reason) {
    error(reason);
    env_.write_all(env_.standard_error(), list_usage_hint());
    return 1;
  }
  // Writes text to standard output; 0, or 1 with a message.
  int out(std::string_view text) {
    const int handle = env_.standard_output();
    const int failure = handle == Env::kNoHandle ? EBADF : env_.write_all(handle, text);
    if (failure) error(std::string("cannot write to standard output: ") + std::strerror(failure));
    return failure ? 1 : 0;
  }

 private:
  Env& env_;
};

// Writes the list to the file `name`, whole or not at all: a new file
// beside it, renamed over it once complete, so that a full disk or the
// size limit leaves the old list as it was. A link is written through to
// the file it leads to, as a plain open would; a device or a named pipe,
// which hold no old list, is written as it is. 0, or 1 with a message.
int write_list_file(Env& env, ListStreams& streams, const InputWalk& walk, const std::string& name,
                    const std::string& text) {
  const FileInfo named = env.info(name);
  if (walk.inputs().holds(named)) {
    streams.error(overwrite_input_message(shown_name(name)));
    return 1;
  }
  auto cannot = [&](const char* what, int error) {
    streams.error(std::string(what) + shown_name(name) + ": " + std::strerror(error));
    return 1;
  };
  if (named.kind == FileInfo::Kind::kDevice || named.kind == FileInfo::Kind::kOther) {
    int error = 0;
    const int handle = env.create_or_empty(name, &error);
    if (handle == Env::kNoHandle) return cannot("cannot create ", error);
    int failure = env.write_all(handle, text);
    if (int closed = env.close(handle); closed != 0 && failure == 0) failure = closed;
    return failure ? cannot("cannot write ", failure) : 0;
  }
  if (named.kind == FileInfo::Kind::kFolder) return cannot("cannot create ", EISDIR);
  std::string target = name;
  if (env.info(name, false).kind == FileInfo::Kind::kLink) {
    const FolderView view = env.folder_view();
    if (!named.exists() || !view.real_path || !view.real_path(absolute_path(name, view), &target))
      return cannot("cannot create ", named.exists() ? ENOENT : named.error);
  }
  // Where the old list may not be written, neither is it replaced.
  if (named.exists() && !named.writable) return cannot("cannot create ", EACCES);
  std::string temporary;
  int failure = write_temporary(env, target, text, &temporary);
  if (failure != 0) return cannot(temporary.empty() ? "cannot create " : "cannot write ", failure);
  if ((failure = env.rename(temporary, target)) != 0) {
    env.remove(temporary);
    return cannot("cannot write ", failure);
  }
  return 0;
}

// The run of reelcalc-list in its steps, each ending the run where it
// must refuse.
class ListRun {
 public:
  ListRun(const std::vector<std::string>& args, Env& env, const AudioReader& read_audio)
      : args_(args),
        env_(env),
        streams_(env),
        walk_(env, read_audio, static_cast<std::size_t>(kMaxSongs)) {}

  int run() {
    const StepStatus ended =
        run_steps(*this, {&ListRun::read_options, &ListRun::read_inputs, &ListRun::mark_songs,
                          &ListRun::make_list, &ListRun::write_list, &ListRun::tell_total});
    if (ended.ends()) return ended.status();
    return walk_.failed() ? 1 : 0;
  }

 private:
  StepStatus read_options();
  StepStatus read_inputs();
  StepStatus mark_songs();
  StepStatus make_list();
  StepStatus write_list();
  StepStatus tell_total();

  const std::vector<std::string>& args_;
  Env& env_;
  ListStreams streams_;
  ListOptions options_;
  Window window_;
  InputWalk walk_;
  std::vector<ListSong> songs_;
  std::string text_;  // the list and its song sources
};

// The command line, and the window of a side it gives.
StepStatus ListRun::read_options() {
  std::string error;
  if (!parse_list_options(args_, &options_, &error))
    return StepStatus::end(streams_.usage_error(error));
  if (options_.help) return StepStatus::end(streams_.out(list_help_text()));
  if (options_.version) return StepStatus::end(streams_.out(list_version_text(REELCALC_VERSION)));
  if (options_.inputs.empty()) return StepStatus::end(streams_.usage_error("no input given"));

  tape_window(options_.tape.value_or("C90"), &window_);
  if (options_.max_seconds && !options_.tape) window_.note.clear();
  if (options_.min_seconds) window_.min_seconds = *options_.min_seconds;
  if (options_.max_seconds) window_.max_seconds = *options_.max_seconds;
  if (window_.min_seconds > window_.max_seconds)
    return StepStatus::end(streams_.usage_error(
        "the shortest total " + format_total_time(window_.min_seconds) +
        " is longer than the longest " + format_total_time(window_.max_seconds)));
  return StepStatus::next();
}

// Every input's songs, with a message for each input that gives none.
StepStatus ListRun::read_inputs() {
  for (const std::string& input : options_.inputs) walk_.add_input(input);
  for (const std::string& message : walk_.messages()) streams_.error(message);
  if (walk_.full()) {
    streams_.error("more than " + std::to_string(kMaxSongs) + " songs, but a list holds at most " +
                   std::to_string(kMaxSongs) + "; nothing written");
    return StepStatus::end(1);
  }
  return StepStatus::next();
}

// The songs of the list, those that --require names marked.
StepStatus ListRun::mark_songs() {
  const std::vector<FoundSong>& found = walk_.songs();
  for (const FoundSong& song : found) songs_.push_back({song.title, song.seconds, false});
  const std::vector<std::string> unmatched = mark_required(found, options_.requires_text, &songs_);
  for (const std::string& text : unmatched) streams_.error(unmatched_require_message(text));
  if (!unmatched.empty()) {
    streams_.error(std::string(kNothingWritten));
    return StepStatus::end(1);
  }
  return StepStatus::next();
}

StepStatus ListRun::make_list() {
  text_ = song_list_text(options_.stop, window_, songs_);
  if (options_.sources) {
    ListTarget target;
    target.to_file = options_.output.has_value();
    if (options_.output) target.output = *options_.output;
    SourcesBase base;
    const std::vector<SongSource> sources =
        song_sources_of(walk_.songs(), songs_, target, env_.folder_view(), &base);
    // The empty line ends the list, so that its reader never sees the block.
    text_ += "\n" + song_sources_text(sources, base, true);
  }
  return StepStatus::next();
}

StepStatus ListRun::write_list() {
  if (options_.output) {
    if (write_list_file(env_, streams_, walk_, *options_.output, text_) != 0)
      return StepStatus::end(1);
  } else if (streams_.out(text_) != 0) {
    return StepStatus::end(1);
  }
  return StepStatus::next();
}

// Where someone watches, how much the list holds.
StepStatus ListRun::tell_total() {
  if (env_.is_terminal(env_.standard_error())) {
    std::int64_t total = 0;
    for (const ListSong& song : songs_) total += song.seconds;
    streams_.error(std::to_string(songs_.size()) + (songs_.size() == 1 ? " song, " : " songs, ") +
                   format_total_time(total) + " in all");
  }
  return StepStatus::next();
}

}  // namespace

int run_reelcalc_list(int argc, char** argv) {
  ignore_write_signals();
  PosixEnv env;
  return run_list(std::vector<std::string>(argv + 1, argv + argc), env, read_audio_file);
}

int run_list(const std::vector<std::string>& args, Env& env, const AudioReader& read_audio) {
  return ListRun(args, env, read_audio).run();
}

}  // namespace reelcalc
