// The report written to a file descriptor through the POSIX output: titles
// longer than the output buffer, many flushes, and a report that can no
// longer be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/fd_output.h"
#include "support/song_lists.h"
#include "text/report.h"

namespace {

using reelcalc::FdOutput;
using reelcalc::Output;
using reelcalc::ReportWriter;
using reelcalc::SongList;
using reelcalc::Subset;

// A temporary file that is removed at the end.
class TempFile {
 public:
  TempFile() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/reelcalc-report-XXXXXX";
    path_.assign(pattern.begin(), pattern.end());
    path_.push_back('\0');
    fd_ = ::mkstemp(path_.data());
  }
  ~TempFile() {
    ::close(fd_);
    ::unlink(path_.data());
  }
  int fd() const { return fd_; }
  std::string contents() const {
    std::string text;
    char buffer[1 << 16];
    for (off_t at = 0;;) {
      ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
      if (n <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
  }

 private:
  std::vector<char> path_;
  int fd_;
};

// Titles far longer than the output buffer go out in pieces; with many
// blocks the file gets its bytes in many flushes. Either way the file must
// hold exactly what an in-memory report holds.
TEST(ReportFile, LongTitlesAndManyFlushes) {
  SongList list =
      reelcalc_test::song_list({{"Short\n", 1},
                                {std::string(Output::kFlushAt + 100, 'x') + "\n", 2},
                                {"*Mid\n", 3},
                                {std::string(Output::kMaxReserve - 10, 'y') + "\n", 4}});
  TempFile file;
  Output memory_console, memory_report;
  {
    FdOutput console(file.fd()), report(file.fd());
    ReportWriter to_file(list, false, memory_console, report);
    ReportWriter in_memory(list, false, memory_console, memory_report);
    const std::vector<std::vector<int>> tapes = {{4, 3, 2, 1}, {4, 3, 1}, {3, 2}, {3}, {2, 1}, {4}};
    for (int combo = 1; combo <= 24; ++combo) {
      const std::vector<int>& tape = tapes[combo % tapes.size()];
      Subset x = 0;
      for (int k : tape) x |= Subset{1} << (k - 1);
      to_file.write_combination(x, tape.data(), static_cast<int>(tape.size()), 0, 60, combo);
      in_memory.write_combination(x, tape.data(), static_cast<int>(tape.size()), 0, 60, combo);
    }
    EXPECT_TRUE(report.flush());
  }
  EXPECT_GT(memory_report.text().size(), 12 * Output::kFlushAt);
  EXPECT_TRUE(file.contents() == memory_report.text());
}

TEST(ReportFile, AFailedWriteIsKeptAndLaterBytesDropped) {
  int fd = ::open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  FdOutput out(fd);
  out.write("head");
  EXPECT_FALSE(out.failed());  // still in the buffer
  EXPECT_FALSE(out.flush());
  EXPECT_TRUE(out.failed());
  EXPECT_EQ(out.error(), ENOSPC);
  out.write(std::string(2 * Output::kFlushAt, 'z'));
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(out.error(), ENOSPC);
  ::close(fd);
}

// Full chunks are written while the next one fills: their failure must still
// stop the stream, show before the end, and survive flush().
TEST(ReportFile, AFailedChunkWriteShowsInTheStream) {
  int fd = ::open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  FdOutput out(fd);
  int pieces = 0;
  while (!out.failed() && pieces < 10000) {
    char* p = out.reserve(1000);
    std::memset(p, 'q', 1000);
    out.commit(p + 1000);
    ++pieces;
  }
  EXPECT_TRUE(out.failed());
  EXPECT_LT(pieces, 4 * static_cast<int>(Output::kFlushAt / 1000));
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(out.error(), ENOSPC);
  ::close(fd);
}

}  // namespace
