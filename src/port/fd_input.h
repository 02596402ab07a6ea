// A song list read from a file descriptor: the command line's files and
// standard input, and the page's in-memory folder alike.
#pragma once

#include <streambuf>

namespace reelcalc {

// Reads a file descriptor through a buffer. A failed read is thrown, so
// that the stream reading it turns bad instead of seeing a silent end.
class FdInput : public std::streambuf {
 public:
  explicit FdInput(int fd) : fd_(fd) {}
  int error() const { return error_; }  // the errno of a failed read

 protected:
  int_type underflow() override;

 private:
  int fd_;
  int error_ = 0;
  char buffer_[1 << 16];
};

}  // namespace reelcalc
