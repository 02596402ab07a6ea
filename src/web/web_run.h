// The page's run of the reelcalc program: what `reelcalc NAME ARGS...`
// writes, run in a folder that holds only the file NAME.
#pragma once

#include <string>
#include <vector>

namespace reelcalc {

struct WebRunResult {
  int status = 0;
  std::string standard_output;
  std::string standard_error;
  std::string report;  // the last report file's bytes; empty without /o=
};

// Runs reelcalc with `name` as its first argument and `args` after it, in a
// fresh folder of the in-memory file system that holds only the file `name`
// (its folders made as needed) with the bytes `list`; "-" is standard input
// instead, holding `list`. Standard output is no terminal. The folder and
// the report files the run made are gone when it returns.
WebRunResult run_in_folder(const std::string& name, const std::string& list,
                           const std::vector<std::string>& args);

}  // namespace reelcalc
