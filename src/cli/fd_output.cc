#include "cli/fd_output.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "port/write_all.h"

namespace reelcalc {

// One thread that writes one chunk at a time for an FdOutput.
class FdOutput::Background {
 public:
  // Throws std::system_error when no thread can be started.
  explicit Background(int fd) : fd_(fd), thread_([this] { serve(); }) {}

  ~Background() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // Starts writing bytes[0, n), which must stay untouched until wait().
  void start(const char* bytes, std::size_t n) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      bytes_ = bytes;
      size_ = n;
      busy_ = true;
    }
    changed_.notify_all();
  }

  // Waits until the last chunk is written; returns 0 or its errno.
  int wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    return error_;
  }

 private:
  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return busy_ || quit_; });
      if (!busy_) return;
      lock.unlock();
      int error = reelcalc::write_all(fd_, std::string_view(bytes_, size_));
      lock.lock();
      error_ = error;
      busy_ = false;
      changed_.notify_all();
    }
  }

  const int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const char* bytes_ = nullptr;
  std::size_t size_ = 0;
  bool busy_ = false;
  bool quit_ = false;
  int error_ = 0;
  std::thread thread_;  // last, so that it starts once the rest is ready
};

FdOutput::FdOutput(int fd) : Output(InChunks{}), fd_(fd) {}

// Out of line, where Background is complete; its own destructor finishes the
// chunk it is writing.
FdOutput::~FdOutput() = default;

void FdOutput::pass_on_long_piece(std::string_view bytes) { write_all(bytes.data(), bytes.size()); }

bool FdOutput::write_all(const char* bytes, std::size_t n) {
  error_ = reelcalc::write_all(fd_, std::string_view(bytes, n));
  return error_ == 0;
}

void FdOutput::wait_for_background() {
  if (!background_) return;
  int error = background_->wait();
  if (error_ == 0) error_ = error;
}

void FdOutput::pass_on_full_buffer() {
  wait_for_background();
  if (error_ == 0 && !background_) {
    try {
      spare_.reset(new char[capacity_]);
      background_ = std::make_unique<Background>(fd_);
    } catch (const std::system_error&) {
      // Without a thread the chunks are written in turn, as flush() does.
      spare_.reset();
      flush();
      return;
    }
  }
  if (error_ == 0) {
    data_.swap(spare_);
    background_->start(spare_.get(), size_);
  }
  size_ = 0;
}

bool FdOutput::flush() {
  wait_for_background();
  if (error_ == 0 && size_ != 0) write_all(data_.get(), size_);
  size_ = 0;
  return error_ == 0;
}

}  // namespace reelcalc
