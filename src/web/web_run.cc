#include "web/web_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "port/posix_env.h"
#include "text/notices.h"
#include "text/options.h"
#include "run/run_sequence.h"

#ifndef REELCALC_VERSION
#define REELCALC_VERSION "unknown"
#endif

// The program's run sequence over the in-memory file system: the same
// steps, with the console and standard error kept in memory, so that every
// byte the program would write can be handed back.
namespace reelcalc {
namespace {

// The system's calls, which reach the in-memory file system, with a
// standard input of the run's own and no standard output: the console is
// memory, never a terminal nor a file a report could name, as for a
// program whose output goes into a pipe.
class FolderEnv final : public PosixEnv {
 public:
  explicit FolderEnv(int stdin_fd) : stdin_fd_(stdin_fd) {}
  int standard_input() override { return stdin_fd_; }
  int standard_output() override { return kNoHandle; }
  int close(int handle) override {
    if (handle == stdin_fd_) stdin_fd_ = kNoHandle;
    return PosixEnv::close(handle);
  }
  // The folder holds only the list; the songs stand on the user's disk.
  // Standard input, while the run has not closed it.
  int open_stdin() const { return stdin_fd_; }

 private:
  int stdin_fd_;
};

// The console, standard error and the report in memory. The report file is
// created as the program creates it, but its bytes go to the result: a
// file just created empty holds exactly what is written to it, and nothing
// reads it before the run ends.
class MemoryStreams final : public RunStreams {
 public:
  explicit MemoryStreams(WebRunResult& result) : result_(result) {}
  Output& console() override { return result_.standard_output; }
  void error(std::string_view line) override { result_.standard_error += line; }
  Output& report_file(int) override { return result_.report; }

 private:
  WebRunResult& result_;
};

bool write_file(const std::string& path, const std::string& bytes) {
  PosixEnv env;
  int error = 0;
  const int fd = env.create_or_empty(path, &error);
  if (fd == Env::kNoHandle) return false;
  const int failure = env.write_all(fd, bytes);
  return env.close(fd) == 0 && failure == 0;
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

  FolderEnv env(::open((base + "/stdin").c_str(), O_RDONLY));
  MemoryStreams streams(result);
  RunFacts facts;
  facts.version = REELCALC_VERSION;
  facts.songs_visible = false;
  RunMade made;
  std::vector<std::string> all_args{name};
  all_args.insert(all_args.end(), args.begin(), args.end());
  try {
    result.status = run_sequence(all_args, facts, env, streams, &made);
  } catch (const std::bad_alloc&) {
    result.standard_error += error_line("out of memory");
    result.status = 1;
  }
  if (env.open_stdin() != Env::kNoHandle) env.close(env.open_stdin());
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
      env.remove(report_names[i]);
    }
  }
  // Playlists named by an absolute PREFIX stand outside the folder; they go
  // too, as the page hands back no files.
  for (const std::string& playlist : made.playlists) {
    if (!playlist.empty() && playlist[0] == '/') env.remove(playlist);
  }
  ::chdir("/");
  remove_tree(base);
}

}  // namespace reelcalc
