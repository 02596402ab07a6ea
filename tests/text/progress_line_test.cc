// The progress line of a long count: when it shows, what it says, how often
// it is redrawn, and that it leaves nothing behind; and the same line as
// reelcalc-render paces it, shown at once.
#include "text/progress_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "port/memory_env.h"

namespace {

using reelcalc::ProgressLine;

// A console that only counts how often it was flushed.
class Console : public reelcalc::Output {
 public:
  bool flush() override {
    ++flushes;
    return true;
  }
  int flushes = 0;
};

// A pipe standing in for the terminal; what() takes what it holds so far.
class Terminal {
 public:
  Terminal() {
    if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  ~Terminal() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int fd() const { return fds_[1]; }
  std::string what() {
    std::string seen;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
    return seen;
  }

 private:
  int fds_[2];
};

struct Step {
  double seconds;  // since the line was made
  double done;     // the share the count reports; < 0: the count ends
  const char* shown;
  int flushes;  // of the console, so far
};

TEST(ProgressLine, ShowsALongCountOnlyAndWipesItself) {
  struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"a count of under a second shows nothing",
       {{0.0, 0.1, "", 0}, {0.6, 0.5, "", 0}, {0.99, 0.9, "", 0}, {0.995, -1, "", 0}}},
      {"a long count: shown from a second on, redrawn four times a second at most",
       {{0.2, 0.05, "", 0},
        {1.0, 0.256, "\rreelcalc: counting, 25% done", 1},
        {1.1, 0.4, "", 1},
        {1.3, 0.5, "\rreelcalc: counting, 50% done", 1},
        {1.6, 0.505, "", 1},  // the same share is not drawn again
        {1.9, 0.7, "\rreelcalc: counting, 70% done", 1},
        {2.5, 1.0, "\rreelcalc: counting, 99% done", 1},  // never 100% while it runs
        {2.6, -1, "\r\x1b[K", 1}}},
      {"a count that first reports late shows at once",
       {{4.0, 0.0, "\rreelcalc: counting, 0% done", 1}, {4.1, -1, "\r\x1b[K", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Terminal terminal;
    Console console;
    double now = 100;
    ProgressLine line(terminal.fd(), console, [&] { return now; });
    for (const Step& step : c.steps) {
      now = 100 + step.seconds;
      if (step.done < 0) {
        line.finish();
      } else {
        line.advance(step.done);
      }
      EXPECT_EQ(terminal.what(), step.shown) << "at " << step.seconds << " s";
      EXPECT_EQ(console.flushes, step.flushes) << "at " << step.seconds << " s";
    }
    // Wiped once, the line stays gone.
    line.finish();
    EXPECT_EQ(terminal.what(), "");
  }
}

// Without a quiet start, the first text shows at once; a text already on
// the line is not drawn again, a new one waits for the redraw time, and a
// line wiped shows its next text at once.
TEST(ProgressLine, ShownAtOnceAndPaced) {
  reelcalc::MemoryEnv env;
  double now = 50;
  ProgressLine line(env, env.standard_error(), 0.0, 0.2, [&] { return now; });
  const struct {
    double seconds;
    const char* text;  // nullptr: the line is wiped
    const char* shown;
  } steps[] = {
      {0.0, "song 1 of 2", "\rsong 1 of 2"}, {0.1, "song 2 of 2", ""},
      {0.3, "song 2 of 2", "\rsong 2 of 2"}, {0.6, "song 2 of 2", ""},
      {0.65, nullptr, "\r\x1b[K"},           {0.7, "song 2 of 2", "\rsong 2 of 2"},
  };
  std::size_t seen = 0;
  for (const auto& step : steps) {
    now = 50 + step.seconds;
    if (step.text) {
      line.show(step.text);
    } else {
      line.finish();
    }
    EXPECT_EQ(env.standard_error_text().substr(seen), step.shown) << "at " << step.seconds << " s";
    seen = env.standard_error_text().size();
  }
}

}  // namespace
