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
#include "text/file_paths.h"
#include "text/notices.h"
#include "text/printable.h"
#include "text/song_list_reader.h"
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
    "  --no-sources      leave out the song sources, which follow the list: where\n"
    "                    each song came from and how long it plays, so that\n"
    "                    reelcalc --playlists can name the songs' files\n"
    "  --sources         write the song sources (the default)\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n";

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
    env_.write_all(env_.standard_error(),
                   std::string(kUsageLine) + "Try 'reelcalc-list --help' for more.\n");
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

}  // namespace

int run_reelcalc_list(int argc, char** argv) {
  ignore_write_signals();
  PosixEnv env;
  return run_list(std::vector<std::string>(argv + 1, argv + argc), env, read_audio_file);
}

int run_list(const std::vector<std::string>& args, Env& env, const AudioReader& read_audio) {
  ListStreams streams(env);
  ListOptions options;
  std::string error;
  if (!parse_list_options(args, &options, &error)) return streams.usage_error(error);
  if (options.help) return streams.out(std::string(kUsageLine) + kHelp);
  if (options.version) return streams.out("reelcalc-list " REELCALC_VERSION "\n");
  if (options.inputs.empty()) return streams.usage_error("no input given");

  Window window;
  tape_window(options.tape.value_or("C90"), &window);
  if (options.max_seconds && !options.tape) window.note.clear();
  if (options.min_seconds) window.min_seconds = *options.min_seconds;
  if (options.max_seconds) window.max_seconds = *options.max_seconds;
  if (window.min_seconds > window.max_seconds)
    return streams.usage_error("the shortest total " + format_total_time(window.min_seconds) +
                               " is longer than the longest " +
                               format_total_time(window.max_seconds));

  InputWalk walk(env, read_audio, static_cast<std::size_t>(kMaxSongs));
  for (const std::string& input : options.inputs) walk.add_input(input);
  for (const std::string& message : walk.messages()) streams.error(message);
  const std::vector<FoundSong>& found = walk.songs();
  if (walk.full()) {
    streams.error("more than " + std::to_string(kMaxSongs) + " songs, but a list holds at most " +
                  std::to_string(kMaxSongs) + "; nothing written");
    return 1;
  }

  std::vector<ListSong> songs;
  for (const FoundSong& song : found) songs.push_back({song.title, song.seconds, false});
  const std::vector<std::string> unmatched = mark_required(found, options.requires_text, &songs);
  for (const std::string& text : unmatched) streams.error(unmatched_require_message(text));
  if (!unmatched.empty()) {
    streams.error(std::string(kNothingWritten));
    return 1;
  }

  std::string text = song_list_text(options.stop, window, songs);
  if (options.sources) {
    ListTarget target;
    target.to_file = options.output.has_value();
    if (options.output) target.output = *options.output;
    SourcesBase base;
    const std::vector<SongSource> sources =
        song_sources_of(found, songs, target, env.folder_view(), &base);
    // The empty line ends the list, so that its reader never sees the block.
    text += "\n" + song_sources_text(sources, base, true);
  }
  if (options.output) {
    if (write_list_file(env, streams, walk, *options.output, text) != 0) return 1;
  } else if (streams.out(text) != 0) {
    return 1;
  }

  if (env.is_terminal(env.standard_error())) {
    std::int64_t total = 0;
    for (const ListSong& song : songs) total += song.seconds;
    streams.error(std::to_string(songs.size()) + (songs.size() == 1 ? " song, " : " songs, ") +
                  format_total_time(total) + " in all");
  }
  return walk.failed() ? 1 : 0;
}

}  // namespace reelcalc
