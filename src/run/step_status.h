// A run as a short sequence of named steps: each step either lets the run
// go on to the next or ends it with the program's exit status.
#pragma once

#include <initializer_list>

namespace reelcalc {

class StepStatus {
 public:
  // The run goes on to its next step.
  static StepStatus next() { return StepStatus(kGoOn); }
  // The run ends here, with `status` as the program's exit status.
  static StepStatus end(int status) { return StepStatus(status); }

  bool ends() const { return status_ != kGoOn; }
  int status() const { return status_; }  // only where ends()

 private:
  static constexpr int kGoOn = -1;
  explicit StepStatus(int status) : status_(status) {}
  int status_;
};

// Runs the member functions `steps` of `run` in their order until one ends
// the run, and returns that step's status (next() when every step went on).
template <typename Run>
StepStatus run_steps(Run& run, std::initializer_list<StepStatus (Run::*)()> steps) {
  for (StepStatus (Run::*step)() : steps) {
    const StepStatus status = (run.*step)();
    if (status.ends()) return status;
  }
  return StepStatus::next();
}

}  // namespace reelcalc
