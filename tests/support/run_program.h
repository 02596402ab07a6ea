// Runs the built reelcalc in a scratch folder and captures what it writes,
// for the tests that check whole runs.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace reelcalc_test {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A fresh folder under TMPDIR, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/reelcalc-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    path_ = ::mkdtemp(name.data());
  }
  ~ScratchDir() {
    // Restore write and search permission first so that tests may lock
    // folders down.
    ::nftw(
        path_.c_str(),
        [](const char* p, const struct stat*, int type, struct FTW*) {
          if (type == FTW_D || type == FTW_DNR) ::chmod(p, 0700);
          return 0;
        },
        16, FTW_PHYS);
    ::nftw(
        path_.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    write_file(file(name), bytes);
  }
  std::string read(const std::string& name) const { return read_file(file(name)); }

 private:
  std::string path_;
};

struct RunResult {
  int status = -1;  // the exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string stdin_bytes;                 // fed to standard input
  std::optional<std::string> stdout_path;  // send standard output there instead of capturing it
  bool close_stdout = false;               // start with standard output closed
};

// Runs exec_child (which must replace or end the process) in a child
// process in folder dir, with its standard streams as options say, and
// waits for it.
template <typename ExecChild>
RunResult run_child(const std::string& dir, const RunOptions& options, ExecChild exec_child) {
  std::string in_path = dir + "/.stdin", out_path = dir + "/.stdout", err_path = dir + "/.stderr";
  write_file(in_path, options.stdin_bytes);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    int in = ::open(in_path.c_str(), O_RDONLY);
    int out = ::open(options.stdout_path ? options.stdout_path->c_str() : out_path.c_str(),
                     O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(in);
    ::close(out);
    ::close(err);
    if (options.close_stdout) ::close(1);
    exec_child();
    ::_exit(127);
  }
  RunResult result;
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (!options.stdout_path) result.out = read_file(out_path);
  result.err = read_file(err_path);
  ::remove(in_path.c_str());
  ::remove(out_path.c_str());
  ::remove(err_path.c_str());
  return result;
}

// Replaces the calling process by the program at `binary` with args
// (argv[1] onwards); returns only if that fails.
inline void exec_binary(std::string binary, const std::vector<std::string>& args) {
  std::vector<std::string> copies(args);
  std::vector<char*> argv{binary.data()};
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(binary.c_str(), argv.data());
}

// The same for the built reelcalc.
inline void exec_program(const std::vector<std::string>& args) {
  exec_binary(REELCALC_BINARY, args);
}

// Runs exec_child (which must replace or end the process) in a child
// process in folder dir whose standard streams are a terminal, and returns
// what the terminal received.
template <typename ExecChild>
std::string terminal_output(const std::string& dir, ExecChild exec_child) {
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    exec_child();
    ::_exit(127);
  }
  std::string seen;
  char buffer[4096];
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
  ::close(master);
  ::waitpid(pid, nullptr, 0);
  return seen;
}

// Runs the program with args (argv[1] onwards) in folder dir.
inline RunResult run_program(const std::string& dir, const std::vector<std::string>& args,
                             const RunOptions& options = {}) {
  return run_child(dir, options, [&] { exec_program(args); });
}

// Runs a shell script with /bin/sh in folder dir, standard input empty, and
// the folder bin_dir (when given) first on PATH. The shell's own exit status
// is returned.
inline RunResult run_shell(const std::string& dir, const std::string& script,
                           const std::string& bin_dir = "") {
  return run_child(dir, RunOptions{}, [&] {
    if (!bin_dir.empty()) {
      const char* path = std::getenv("PATH");
      std::string value = bin_dir + ":" + (path && *path ? path : "/usr/bin:/bin");
      ::setenv("PATH", value.c_str(), 1);
    }
    ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
  });
}

}  // namespace reelcalc_test

namespace reelcalc_test {

// Runs the program as run_program does and returns the peak resident memory
// of that run alone, in kilobytes (-1 when it cannot be measured). The run
// happens in a child of its own, whose usage counts start from zero.
inline long peak_memory_kb(const std::string& dir, const std::vector<std::string>& args,
                           const RunOptions& options = {}) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    RunResult result = run_program(dir, args, options);
    struct rusage usage;
    long peak =
        result.status == 0 && ::getrusage(RUSAGE_CHILDREN, &usage) == 0 ? usage.ru_maxrss : -1;
    [[maybe_unused]] ssize_t written = ::write(pipe_fds[1], &peak, sizeof peak);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  long peak = -1;
  if (::read(pipe_fds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
  ::close(pipe_fds[0]);
  ::waitpid(pid, nullptr, 0);
  return peak;
}

}  // namespace reelcalc_test

namespace reelcalc_test {

// Every run_bounded run ends within this many seconds and writes no file
// past this size, or it is stopped: a search that lists every subset of a
// long list would run for ages and fill the disk.
constexpr unsigned kRunSeconds = 10;
constexpr rlim_t kMostBytesWritten = rlim_t{8} << 20;

// Runs the program as run_program does, within those bounds.
inline RunResult run_bounded(const std::string& dir, const std::vector<std::string>& args,
                             const RunOptions& options = {}) {
  return run_child(dir, options, [&] {
    // Both are kept across exec.
    ::alarm(kRunSeconds);
    struct rlimit size_limit = {kMostBytesWritten, kMostBytesWritten};
    ::setrlimit(RLIMIT_FSIZE, &size_limit);
    exec_program(args);
  });
}

// The folder of the built program, for shell lines that call it by name.
inline std::string program_dir() {
  std::string binary = REELCALC_BINARY;
  return binary.substr(0, binary.rfind('/'));
}

}  // namespace reelcalc_test
