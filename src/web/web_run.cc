#include "web/web_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <string>
#include <vector>

#include "port/fd_input.h"
#include "port/folder_view.h"
#include "port/same_file.h"
#include "text/combination_stage.h"
#include "text/notices.h"
#include "text/options.h"
#include "text/output.h"
#include "text/playlists.h"
#include "text/printable.h"
#include "text/song_list.h"

#ifndef REELCALC_VERSION
#define REELCALC_VERSION "unknown"
#endif

// The program's run sequence over the in-memory file system: the same
// options, reader, notices and combination stage, with the console and
// standard error kept in memory, so that every byte the program would
// write can be handed back.
namespace reelcalc {
namespace {

// Writes bytes to a new (or emptied) file; 0 or the errno of the failure.
int write_new_file(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return errno;
  int error = 0;
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

// `reelcalc first args...`, reading "-" from stdin_fd; returns the exit
// status. It follows the program's own run step by step. The console is
// never a terminal nor a file a report could name, as for a program whose
// output goes into a pipe, and it cannot fail. The report file is created
// as the program creates it, but its bytes go to `report`: a file just
// created empty holds exactly what is written to it, and nothing reads it
// before the run ends. The playlists are written to the in-memory folder as
// the program writes them; `playlists` gets the name of each.
int run_sequence(const std::string& first, const std::vector<std::string>& args, int stdin_fd,
                 Output& console, std::string& errors, Output& report,
                 std::vector<std::string>& playlist_names) {
  auto print_error = [&](std::string_view message) {
    errors += error_line(printable_for_terminal(message));
  };

  if (first == "--help" || first == "-h" || first == "/?") {
    console.write(help_text());
    return 0;
  }
  if (first == "--version") {
    console.write(version_text(REELCALC_VERSION));
    return 0;
  }

  Options options;
  std::string option_error;
  if (!parse_options(args, options, option_error)) {
    print_error(option_error);
    return 1;
  }
  for (const std::string& warning : options.warnings) print_error(warning);
  const SearchRequest& request = options.request;

  bool from_stdin = first == "-";
  int input_fd = from_stdin ? stdin_fd : ::open(first.c_str(), O_RDONLY);
  struct stat input_stat;
  if (input_fd >= 0 && (::fstat(input_fd, &input_stat) != 0 || S_ISDIR(input_stat.st_mode))) {
    if (!from_stdin) ::close(input_fd);
    input_fd = -1;
  }
  if (input_fd < 0) {
    console.write(missing_input_notice(printable_for_terminal(first)));
    return 1;
  }
  std::string input_file = first;

  for (const ReportOption& option : options.reports) {
    if (!S_ISCHR(input_stat.st_mode) && names_file(option.name, input_stat)) {
      print_error(overwrite_input_message(option.name));
      if (!from_stdin) ::close(input_fd);
      return 1;
    }
  }

  SongList list;
  FdInput input_buffer(input_fd);
  std::istream input(&input_buffer);
  std::string rest;
  ReadStatus read_status = read_song_list(input, list, options.playlists.empty() ? nullptr : &rest);
  if (!from_stdin) ::close(input_fd);
  if (read_status != ReadStatus::kOk) {
    print_error(list_read_failure(read_status, input_file, std::strerror(input_buffer.error())));
    return 1;
  }
  if (request.sides && !all_times_non_negative(list)) {
    print_error(kSidesNeedNoNegativeTimes);
    return 1;
  }

  Playlists playlists;
  std::vector<ReportedBlock> blocks;
  if (!options.playlists.empty()) {
    PlaylistRun run = playlist_run(options, list, first);
    if (!S_ISCHR(input_stat.st_mode)) run.list = &input_stat;
    run.view = system_folder_view();
    std::string refusal;
    if (!playlists.prepare(run, list, rest, &refusal)) {
      print_error(refusal);
      return 1;
    }
  }

  int status = 0;
  std::vector<std::string> open_failures;
  int report_fd = -1;
  std::string output_file;
  for (const ReportOption& option : options.reports) {
    if (report_fd >= 0) ::close(report_fd);
    report_fd = ::open(option.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (report_fd < 0) {
      open_failures.push_back(cannot_create_report_message(option.name, std::strerror(errno)));
    }
    output_file = option.upper_name;
  }
  for (const std::string& message : open_failures) print_error(message);
  if (!open_failures.empty()) status = 1;

  input_file = upper_case(input_file);
  console.write(list_read_notices(list, input_file, options));

  RunSettings settings = run_settings(options, input_file, output_file);
  if (!options.playlists.empty()) settings.blocks = &blocks;

  if (report_fd >= 0) {
    find_combinations(list, settings, console, report);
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
  }
  if (!options.playlists.empty()) {
    for (const PlaylistFile& file : playlists.files(list, request.gap, blocks)) {
      playlist_names.push_back(file.name);
      if (int failure = write_new_file(file.name, file.text)) {
        print_error(cannot_write_playlist_message(file.name, std::strerror(failure)));
        status = 1;
        break;
      }
    }
  }
  return status;
}

bool write_file(const std::string& path, const std::string& bytes) {
  return write_new_file(path, bytes) == 0;
}

// The bytes of a regular file, or "" for none.
std::string read_file(const std::string& path) {
  std::string bytes;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return bytes;
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  char buffer[1 << 16];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  ::close(fd);
  return bytes;
}

void remove_tree(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* dir = ::opendir(path.c_str())) {
      std::vector<std::string> names;
      while (dirent* entry = ::readdir(dir)) {
        std::string entry_name = entry->d_name;
        if (entry_name != "." && entry_name != "..") names.push_back(entry_name);
      }
      ::closedir(dir);
      for (const std::string& entry_name : names) remove_tree(path + "/" + entry_name);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

// Makes every folder on the way to the file `path` names.
void make_folders_for(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0777);
  }
}

}  // namespace

bool PiecesOutput::flush() {
  if (size_ != 0) pieces_.emplace_back(data_.get(), size_);
  size_ = 0;
  return error_ == 0;
}

std::size_t PiecesOutput::size() const {
  std::size_t n = 0;
  for (const std::string& piece : pieces_) n += piece.size();
  return n;
}

void run_in_folder(const std::string& name, const std::string& list,
                   const std::vector<std::string>& args, WebRunResult& result) {
  // The streams live beside the run's folder, out of reach of its names.
  static int runs = 0;
  const std::string base = "/reelcalc-runs/" + std::to_string(++runs);
  ::mkdir("/reelcalc-runs", 0777);
  ::mkdir(base.c_str(), 0777);
  const std::string folder = base + "/folder";
  ::mkdir(folder.c_str(), 0777);
  write_file(base + "/stdin", list);

  // Each argument alone says whether it names a report file, whatever the
  // others hold.
  std::vector<std::string> report_names;
  std::vector<bool> existed;
  if (::chdir(folder.c_str()) == 0) {
    if (name != "-" && !name.empty() && name[0] != '/') {
      make_folders_for(name);
      write_file(name, list);
    }
    for (const std::string& arg : args) {
      Options one;
      std::string ignored;
      parse_options({arg}, one, ignored);
      for (const ReportOption& option : one.reports) {
        struct stat st;
        report_names.push_back(option.name);
        existed.push_back(::stat(option.name.c_str(), &st) == 0);
      }
    }
  }
  std::vector<std::string> playlist_names;

  int stdin_fd = ::open((base + "/stdin").c_str(), O_RDONLY);
  try {
    result.status = run_sequence(name, args, stdin_fd, result.standard_output,
                                 result.standard_error, result.report, playlist_names);
  } catch (const std::bad_alloc&) {
    result.standard_error += error_line("out of memory");
    result.status = 1;
  }
  ::close(stdin_fd);
  result.standard_output.flush();
  result.report.flush();
  // A report always has its head, so an empty one was written to no file:
  // the last report file is then as the run left it (it could not be made,
  // or it is the list itself).
  if (!report_names.empty() && result.report.pieces().empty()) {
    result.report.write(read_file(report_names.back()));
    result.report.flush();
  }
  // Report files named outside the folder (an absolute name) go too,
  // unless they were there before the run.
  for (std::size_t i = 0; i < report_names.size(); ++i) {
    struct stat st;
    if (!existed[i] && ::stat(report_names[i].c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      ::unlink(report_names[i].c_str());
    }
  }
  // Playlists named by an absolute PREFIX stand outside the folder; they go
  // too, as the page hands back no files.
  for (const std::string& playlist : playlist_names) {
    if (!playlist.empty() && playlist[0] == '/') ::unlink(playlist.c_str());
  }
  ::chdir("/");
  remove_tree(base);
}

}  // namespace reelcalc
