#include "cli/progress_line.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "port/write_all.h"

namespace reelcalc {
namespace {

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Best effort, like every message on standard error: a terminal that
// cannot take the line loses nothing of the report.
void write_text(int fd, const std::string& text) { write_all(fd, text); }

}  // namespace

ProgressLine::ProgressLine(int fd, Output& console, std::function<double()> seconds)
    : fd_(fd),
      console_(console),
      seconds_(seconds ? std::move(seconds) : steady_seconds),
      started_(seconds_()) {}

void ProgressLine::advance(double done) {
  const double now = seconds_();
  if (now - started_ < kQuietSeconds || (shown_ && now - drawn_ < kRedrawSeconds)) return;
  // 100% would claim the count has ended while it still runs.
  const int percent = std::clamp(static_cast<int>(done * 100), 0, 99);
  if (!shown_) console_.flush();
  drawn_ = now;
  if (shown_ && percent == percent_) return;
  shown_ = true;
  percent_ = percent;
  write_text(fd_, "\rreelcalc: counting, " + std::to_string(percent) + "% done");
}

void ProgressLine::finish() {
  if (shown_) write_text(fd_, "\r\x1b[K");
  shown_ = false;
}

}  // namespace reelcalc
