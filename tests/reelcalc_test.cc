// Whole runs of the built program: command line, console texts, report
// files and exit status, compared byte for byte.
#include <gtest/gtest.h>

#include "run_program.h"

namespace {

using reelcalc_test::run_program;
using reelcalc_test::ScratchDir;

const char kUsage[] =
    "\nThe correct sytnax for this program is:\n"
    "\nreelcalc input_filename [/s] [/o=output_filename]";

TEST(CommandLine, NoArgumentPrintsUsage) {
  ScratchDir dir;
  auto result = run_program(dir.path(), {});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kUsage);
  EXPECT_EQ(result.err, "");
}

}  // namespace
