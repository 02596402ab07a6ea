#include "cli/reelcalc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <istream>
#include <string>
#include <vector>

#include "cli/fd_output.h"
#include "cli/progress_line.h"
#include "port/fd_input.h"
#include "port/same_file.h"
#include "text/combination_stage.h"
#include "text/notices.h"
#include "text/options.h"
#include "text/playlists.h"
#include "text/printable.h"
#include "text/song_list.h"

#ifndef REELCALC_VERSION
#define REELCALC_VERSION "unknown"
#endif

namespace reelcalc {
namespace {

void print_error(const std::string& message) {
  // Names and titles from outside may hold what a terminal takes for commands.
  std::string line = error_line(printable_for_terminal(message));
  // Best effort: there is nowhere left to report a failure of stderr.
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

// True when path names the file that input_stat describes.
bool is_terminal(int fd) { return ::isatty(fd) == 1; }

// Writes text to a new (or emptied) file; 0 or the errno of the failure.
int write_new_file(const std::string& name, const std::string& text) {
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return errno;
  int error = 0;
  {
    FdOutput out(fd);
    out.write(text);
    if (!out.flush()) error = out.error();
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

int run_reelcalc(int argc, char** argv, SearchMethod method) {
  // A closed standard stream would let a file opened later take its
  // descriptor: console texts or error messages would land in the report.
  // Hold each closed slot with a descriptor that fails every transfer in
  // that stream's direction, so that the failure is reported instead.
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
      if (held >= 0 && held != fd) ::close(held);
    }
  }

  FdOutput console(STDOUT_FILENO);
  auto finish_console = [&](int status) {
    if (!console.flush()) {
      print_error(std::string("cannot write to standard output: ") +
                  std::strerror(console.error()));
      return 1;
    }
    return status;
  };

  std::string first = argc >= 2 ? argv[1] : "";
  if (argc < 2) {
    console.write(usage_text());
    return finish_console(0);
  }
  if (first == "--help" || first == "-h" || first == "/?") {
    console.write(help_text());
    return finish_console(0);
  }
  if (first == "--version") {
    console.write(version_text(REELCALC_VERSION));
    return finish_console(0);
  }

  Options options;
  std::string option_error;
  if (!parse_options(std::vector<std::string>(argv + 2, argv + argc), options, option_error)) {
    print_error(option_error);
    return finish_console(1);
  }
  for (const std::string& warning : options.warnings) print_error(warning);
  const SearchRequest& request = options.request;

  // "-" reads the list from standard input, which is then named "-". A
  // closed standard input is held write-only (above): it has no list.
  bool from_stdin = first == "-";
  int input_fd = from_stdin ? STDIN_FILENO : ::open(first.c_str(), O_RDONLY);
  struct stat input_stat;
  if (input_fd >= 0 && (::fstat(input_fd, &input_stat) != 0 || S_ISDIR(input_stat.st_mode) ||
                        (::fcntl(input_fd, F_GETFL) & O_ACCMODE) == O_WRONLY)) {
    if (!from_stdin) ::close(input_fd);
    input_fd = -1;
  }
  if (input_fd < 0) {
    console.write(missing_input_notice(printable_for_terminal(first)));
    return finish_console(1);
  }
  std::string input_file = first;

  // A report written over the song list would destroy it (or, for a named
  // pipe, wait for a reader forever); one written into the file that takes
  // the console would interleave the two. A terminal or /dev/null loses
  // nothing.
  struct stat console_stat;
  const bool console_is_file =
      ::fstat(STDOUT_FILENO, &console_stat) == 0 && !S_ISCHR(console_stat.st_mode);
  for (const ReportOption& option : options.reports) {
    std::string refusal;
    if (!S_ISCHR(input_stat.st_mode) && names_file(option.name, input_stat)) {
      refusal = overwrite_input_message(option.name);
    } else if (console_is_file && names_file(option.name, console_stat)) {
      refusal = console_file_message(option.name);
    }
    if (!refusal.empty()) {
      print_error(refusal);
      if (!from_stdin) ::close(input_fd);
      return finish_console(1);
    }
  }

  // Escape codes would only garble a redirected report.
  if (is_terminal(STDOUT_FILENO)) console.write("\x1b[H\x1b[2J");

  SongList list;
  FdInput input_buffer(input_fd);
  std::istream input(&input_buffer);
  // The song sources follow the list; only --playlists reads that far.
  std::string rest;
  ReadStatus read_status = read_song_list(input, list, options.playlists.empty() ? nullptr : &rest);
  ::close(input_fd);
  if (read_status != ReadStatus::kOk) {
    print_error(list_read_failure(read_status, input_file, std::strerror(input_buffer.error())));
    return finish_console(1);
  }
  if (request.sides && !all_times_non_negative(list)) {
    print_error(std::string(kSidesNeedNoNegativeTimes));
    return finish_console(1);
  }

  // Every playlist is checked before any file is created, so that a refused
  // run leaves everything as it was.
  Playlists playlists;
  std::vector<ReportedBlock> blocks;
  if (!options.playlists.empty()) {
    PlaylistRun run = playlist_run(options, list, first);
    if (!S_ISCHR(input_stat.st_mode)) run.list = &input_stat;
    if (console_is_file) run.console = &console_stat;
    run.view = system_folder_view();
    std::string refusal;
    if (!playlists.prepare(run, list, rest, &refusal)) {
      print_error(refusal);
      return finish_console(1);
    }
  }

  // The report files are created only once the list has been read, so that
  // a run that cannot read its list leaves an old report as it was.
  int status = 0;
  std::vector<std::string> open_failures;
  int report_fd = -1;
  std::string output_file;
  for (const ReportOption& option : options.reports) {
    if (report_fd >= 0) ::close(report_fd);  // a file named only earlier stays empty
    report_fd = ::open(option.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (report_fd < 0) {
      open_failures.push_back(cannot_create_report_message(option.name, std::strerror(errno)));
    }
    output_file = option.upper_name;
  }
  if (!open_failures.empty()) {
    console.flush();  // keep the messages below the cleared screen
    for (const std::string& message : open_failures) print_error(message);
    status = 1;
  }

  input_file = upper_case(input_file);
  console.write(list_read_notices(list, input_file, options));

  RunSettings settings = run_settings(options, input_file, output_file);
  settings.method = method;
  if (!options.playlists.empty()) settings.blocks = &blocks;
  // A long count shows how far it has come, where someone can watch it.
  ProgressLine progress(STDERR_FILENO, console);
  if (is_terminal(STDERR_FILENO)) settings.progress = &progress;

  if (report_fd >= 0) {
    FdOutput report(report_fd);
    find_combinations(list, settings, console, report);
    progress.finish();
    bool written = report.flush();
    int error = report.error();
    if (::close(report_fd) != 0 && written) {
      written = false;
      error = errno;
    }
    if (!written) {
      print_error(cannot_write_report_message(options.reports.back().name, std::strerror(error)));
      status = 1;
    }
  } else {
    find_combinations(list, settings, console, console);
    progress.finish();
  }
  if (!options.playlists.empty()) {
    for (const PlaylistFile& file : playlists.files(list, request.gap, blocks)) {
      if (int failure = write_new_file(file.name, file.text)) {
        console.flush();  // the message comes after the report
        print_error(cannot_write_playlist_message(file.name, std::strerror(failure)));
        status = 1;
        break;
      }
    }
  }
  return finish_console(status);
}

}  // namespace reelcalc
