#include "text/progress_line.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "port/posix_env.h"

namespace reelcalc {
namespace {

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

ProgressLine::ProgressLine(Env& env, int handle, double quiet_seconds, double redraw_seconds,
                           std::function<double()> seconds)
    : env_(env),
      handle_(handle),
      quiet_(quiet_seconds),
      redraw_(redraw_seconds),
      seconds_(seconds ? std::move(seconds) : steady_seconds),
      started_(seconds_()) {}

ProgressLine::ProgressLine(int fd, Output& console, std::function<double()> seconds)
    : ProgressLine(system_env(), fd, kQuietSeconds, kRedrawSeconds, std::move(seconds)) {
  console_ = &console;
}

void ProgressLine::show(const std::string& text) {
  const double now = seconds_();
  if (now - started_ < quiet_ || (shown_ && now - drawn_ < redraw_)) return;
  if (!shown_ && console_) console_->flush();
  drawn_ = now;
  if (shown_ && text == text_) return;
  shown_ = true;
  text_ = text;
  // Best effort, like every message on standard error: a terminal that
  // cannot take the line loses nothing of the work.
  env_.write_all(handle_, "\r" + text);
}

void ProgressLine::advance(double done) {
  // 100% would claim the count has ended while it still runs.
  const int percent = std::clamp(static_cast<int>(done * 100), 0, 99);
  show("reelcalc: counting, " + std::to_string(percent) + "% done");
}

void ProgressLine::finish() {
  if (shown_) env_.write_all(handle_, "\r\x1b[K");
  shown_ = false;
  text_.clear();
}

}  // namespace reelcalc
