#include "cli/reelcalc.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "cli/fd_output.h"
#include "cli/progress_line.h"
#include "port/posix_env.h"
#include "port/write_all.h"
#include "text/run_sequence.h"

#ifndef REELCALC_VERSION
#define REELCALC_VERSION "unknown"
#endif

namespace reelcalc {
namespace {

// The standard streams: the console and the report file through FdOutput,
// messages straight to standard error, and a long count's progress on it
// where it is a terminal.
class StandardStreams final : public RunStreams {
 public:
  Output& console() override { return console_; }

  void error(std::string_view line) override {
    // Best effort: there is nowhere left to report a failure of stderr.
    write_all(STDERR_FILENO, line);
  }

  Output& report_file(int handle) override {
    report_.emplace(handle);
    return *report_;
  }

  CountProgress* progress() override {
    if (::isatty(STDERR_FILENO) != 1) return nullptr;
    progress_.emplace(STDERR_FILENO, console_);
    return &*progress_;
  }

  void progress_done() override {
    if (progress_) progress_->finish();
  }

 private:
  FdOutput console_{STDOUT_FILENO};
  std::optional<FdOutput> report_;
  std::optional<ProgressLine> progress_;
};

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

  ignore_size_limit_signal();

  RunFacts facts;
  facts.version = REELCALC_VERSION;
  facts.method = method;
  PosixEnv env;
  StandardStreams streams;
  return run_sequence(std::vector<std::string>(argv + 1, argv + argc), facts, env, streams);
}

}  // namespace reelcalc
