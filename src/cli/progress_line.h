// How far a long count has come, as one line on a terminal.
#pragma once

#include <functional>

#include "core/count_progress.h"
#include "text/output.h"

namespace reelcalc {

// A line "reelcalc: counting, N% done" on the terminal `fd`, shown only from
// kQuietSeconds after the ProgressLine was made (a quick count shows
// nothing), redrawn at most every kRedrawSeconds, and wiped by finish().
// Before the line first shows, the console is flushed, so that the report
// head stands above it.
class ProgressLine : public CountProgress {
 public:
  static constexpr double kQuietSeconds = 1.0;
  static constexpr double kRedrawSeconds = 0.25;

  // `seconds` tells the time in seconds from any fixed point; the default
  // is the system's steady clock.
  ProgressLine(int fd, Output& console, std::function<double()> seconds = {});

  void advance(double done) override;
  // Wipes the line, if it was shown.
  void finish();

 private:
  int fd_;
  Output& console_;
  std::function<double()> seconds_;
  double started_;    // when the ProgressLine was made
  double drawn_ = 0;  // when the line was last drawn
  bool shown_ = false;
  int percent_ = -1;  // the share the line shows
};

}  // namespace reelcalc
