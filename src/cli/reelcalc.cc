#include "cli/reelcalc.h"

#include <optional>
#include <string>
#include <vector>

#include "cli/fd_output.h"
#include "text/progress_line.h"
#include "port/posix_env.h"
#include "port/write_all.h"
#include "run/run_sequence.h"

#ifndef REELCALC_VERSION
#define REELCALC_VERSION "unknown"
#endif

namespace reelcalc {
namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// The standard streams: the console and the report file through FdOutput,
// messages straight to standard error, and a long count's progress on it
// where it is a terminal.
class StandardStreams final : public RunStreams {
 public:
  Output& console() override { return console_; }

  void error(std::string_view line) override {
    // Best effort: there is nowhere left to report a failure of stderr.
    write_all(kStandardError, line);
  }

  Output& report_file(int handle) override {
    report_.emplace(handle);
    return *report_;
  }

  CountProgress* progress() override {
    if (!PosixEnv().is_terminal(kStandardError)) return nullptr;
    progress_.emplace(kStandardError, console_);
    return &*progress_;
  }

  void progress_done() override {
    if (progress_) progress_->finish();
  }

 private:
  FdOutput console_{kStandardOutput};
  std::optional<FdOutput> report_;
  std::optional<ProgressLine> progress_;
};

}  // namespace

int run_reelcalc(int argc, char** argv, SearchMethod method) {
  hold_closed_standard_streams();
  ignore_size_limit_signal();

  RunFacts facts;
  facts.version = REELCALC_VERSION;
  facts.method = method;
  PosixEnv env;
  StandardStreams streams;
  return run_sequence(std::vector<std::string>(argv + 1, argv + argc), facts, env, streams);
}

}  // namespace reelcalc
