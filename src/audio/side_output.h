// The files a side's render creates: written under a temporary name beside
// their own and renamed over it once complete, so that a failed render
// (a missing song, a refused fit, a full disk, an interrupt) leaves
// nothing behind.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace reelcalc {

class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile();  // removes the temporary file unless it was committed
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Creates a new temporary file in path's folder; false with the reason.
  bool create(const std::string& path, std::string* error);
  int fd() const { return fd_; }
  // Writes bytes at the file's current end.
  bool write(const std::string& bytes, std::string* error);
  // Flushes and closes the file and renames it to its own name.
  bool commit(std::string* error);

 private:
  std::string path_, temp_;
  int fd_ = -1;
  int slot_ = -1;
};

// Removes every temporary file still pending when the process is stopped
// by SIGINT, SIGTERM, SIGHUP or SIGPIPE, then stops it as the signal would.
void remove_pending_files_on_signals();

// Why path may not be an output, or "" when it may: a link (dangling or
// not), a folder or other non-file, or the file of one of the inputs.
std::string output_refusal(const std::string& path, const std::vector<struct stat>& inputs);

// The same for a side's cue sheet, which may replace only a sheet of the
// same side's file (an earlier render's): one of another file's, as a ripped
// disc's beside its image, is refused.
std::string cue_refusal(const std::string& path, const std::string& audio_name,
                        const std::vector<struct stat>& inputs);

}  // namespace reelcalc
