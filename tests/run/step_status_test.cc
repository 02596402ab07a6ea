// A run's steps run in their order, and the first that ends the run ends
// it with its status: no later step runs.
#include "run/step_status.h"

#include <gtest/gtest.h>

#include <string>

namespace reelcalc {
namespace {

// Three steps that write their names; the step numbered `ending` ends the
// run with status 10 + its number.
struct ThreeSteps {
  int ending = 0;
  std::string ran;

  StepStatus step(int number) {
    ran += std::to_string(number);
    return number == ending ? StepStatus::end(10 + number) : StepStatus::next();
  }
  StepStatus first() { return step(1); }
  StepStatus second() { return step(2); }
  StepStatus third() { return step(3); }
};

TEST(RunSteps, RunInOrderUntilOneEndsTheRun) {
  struct Case {
    int ending;
    const char* ran;
    bool ends;
    int status;
  };
  const Case cases[] = {
      {0, "123", false, 0}, {1, "1", true, 11}, {2, "12", true, 12}, {3, "123", true, 13}};
  for (const Case& c : cases) {
    ThreeSteps run;
    run.ending = c.ending;
    const StepStatus status =
        run_steps(run, {&ThreeSteps::first, &ThreeSteps::second, &ThreeSteps::third});
    EXPECT_EQ(run.ran, c.ran) << "ending at " << c.ending;
    EXPECT_EQ(status.ends(), c.ends) << "ending at " << c.ending;
    if (c.ends) {
      EXPECT_EQ(status.status(), c.status) << "ending at " << c.ending;
    }
  }
}

// A step may end the run with status 0 (--help, --version) as well as 1.
TEST(RunSteps, AnEndWithStatusZeroStillEnds) {
  EXPECT_TRUE(StepStatus::end(0).ends());
  EXPECT_EQ(StepStatus::end(0).status(), 0);
  EXPECT_FALSE(StepStatus::next().ends());
}

}  // namespace
}  // namespace reelcalc
