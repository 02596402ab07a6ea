#include "list/reelcalc_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "list/input_walk.h"
#include "list/list_options.h"
#include "list/list_rules.h"
#include "port/write_all.h"
#include "text/notices.h"
#include "text/printable.h"
#include "text/song_list.h"
#include "text/song_list_writer.h"
#include "text/song_sources.h"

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

void print_error(const std::string& message) {
  // Best effort: there is nowhere left to report a failure of stderr. Names
  // from folders, playlists and sheets may hold what a terminal takes for
  // commands.
  write_all(STDERR_FILENO, "reelcalc-list: " + printable_for_terminal(message) + "\n");
}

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

  InputWalk walk;
  for (const std::string& input : options.inputs) walk.add_input(input);
  for (const std::string& message : walk.messages()) print_error(message);
  const std::vector<FoundSong>& found = walk.songs();
  if (found.size() > static_cast<size_t>(kMaxSongs)) {
    print_error(std::to_string(found.size()) + " songs in all, but a list holds at most " +
                std::to_string(kMaxSongs) + "; nothing written");
    return 1;
  }

  std::vector<ListSong> songs;
  for (const FoundSong& song : found) songs.push_back({song.title, song.seconds, false});
  const std::vector<std::string> unmatched = mark_required(found, options.requires_text, &songs);
  for (const std::string& text : unmatched) print_error(unmatched_require_message(text));
  if (!unmatched.empty()) {
    print_error(std::string(kNothingWritten));
    return 1;
  }

  std::string text = song_list_text(options.stop, window, songs);
  if (options.sources) {
    ListTarget target;
    target.to_file = options.output.has_value();
    if (options.output) target.output = *options.output;
    SourcesBase base;
    const std::vector<SongSource> sources =
        song_sources_of(found, songs, target, system_folder_view(), &base);
    // The empty line ends the list, so that its reader never sees the block.
    text += "\n" + song_sources_text(sources, base, true);
  }
  int failure = 0;
  if (options.output) {
    const std::string& name = *options.output;
    struct stat st;
    if (::stat(name.c_str(), &st) == 0 && walk.was_read({st.st_dev, st.st_ino})) {
      print_error(overwrite_input_message(name));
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
  return walk.failed() ? 1 : 0;
}

}  // namespace reelcalc
