// The files a run reads, by identity, so that no output is written over
// one of them whatever name reaches it: the one guard of every program
// that writes files (reelcalc's report, reelcalc-list's list, reelcalc-render's
// sides and cue sheets).
#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include "port/env.h"

namespace reelcalc {

class InputFiles {
 public:
  // Remembers a file the run reads. Nothing there, and a device (a
  // terminal, /dev/null), which loses nothing to an output, are not kept.
  void add(const FileInfo& file) {
    if (file.exists() && file.kind != FileInfo::Kind::kDevice)
      ids_.insert({file.device, file.inode});
  }
  // Whether `file` (as Env::info gives it for an output's name) is one of them.
  bool holds(const FileInfo& file) const {
    return file.exists() && ids_.count({file.device, file.inode}) > 0;
  }

 private:
  std::set<std::pair<std::uint64_t, std::uint64_t>> ids_;
};

}  // namespace reelcalc
