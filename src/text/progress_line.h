// How far a long work has come, as one line on a terminal, drawn over
// itself: reelcalc's count and reelcalc-render's side alike.
#pragma once

#include <functional>
#include <string>

#include "core/count_progress.h"
#include "port/env.h"
#include "text/output.h"

namespace reelcalc {

// A line on the terminal open on a handle, shown only from quiet_seconds
// after the ProgressLine was made (a quick work shows nothing), redrawn
// at most every redraw_seconds (a text already on it is not drawn again),
// and wiped by finish().
class ProgressLine : public CountProgress {
 public:
  // A count's: "reelcalc: counting, N% done".
  static constexpr double kQuietSeconds = 1.0;
  static constexpr double kRedrawSeconds = 0.25;

  // `seconds` tells the time in seconds from any fixed point; the default
  // is the system's steady clock.
  ProgressLine(Env& env, int handle, double quiet_seconds, double redraw_seconds,
               std::function<double()> seconds = {});
  // A count's line on the system's terminal `fd`. Before the line first
  // shows, the console is flushed, so that the report head stands above it.
  ProgressLine(int fd, Output& console, std::function<double()> seconds = {});

  // Draws text on the line, where it is due.
  void show(const std::string& text);
  // The count's share done, from 0 to 1.
  void advance(double done) override;
  // Wipes the line, if it was shown.
  void finish();

 private:
  Env& env_;
  int handle_;
  Output* console_ = nullptr;
  double quiet_, redraw_;
  std::function<double()> seconds_;
  double started_;    // when the ProgressLine was made
  double drawn_ = 0;  // when the line was last drawn
  bool shown_ = false;
  std::string text_;  // what the line shows
};

}  // namespace reelcalc
