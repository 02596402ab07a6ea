/*
 * Puts an output file in place only when it is whole, and checks whether a path may be written
 * over. A PendingFile goes through create(), write() and commit(), and its destructor removes what
 * was not renamed. The temporary names are also copied into a global table of slots, through which
 * the signal handler finds them without touching the objects.
 */
#include "audio/side_output.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "port/same_file.h"
#include "port/write_all.h"
#include "text/file_paths.h"

namespace reelcalc {
namespace {

// The temporary names a signal handler removes: fixed slots, as a handler
// may not allocate.
constexpr int kSlots = 8;
constexpr std::size_t kSlotBytes = 4096;
char slot_names[kSlots][kSlotBytes];
std::atomic<bool> slot_used[kSlots];

// Returns -1 for a name too long for a slot or when all slots are taken; such a file is still
// removed by its PendingFile, but not by the signal handler.
int take_slot(const std::string& name) {
  if (name.size() >= kSlotBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    // The exchange claims the slot atomically, so two threads that both saw it free cannot both
    // get it.
    if (slot_used[i].load() || !slot_used[i].compare_exchange_strong(expected, true)) continue;
    std::memcpy(slot_names[i], name.c_str(), name.size() + 1);
    return i;
  }
  return -1;
}

void give_slot(int slot) {
  if (slot >= 0) slot_used[slot].store(false);
}

// The raised signal stays blocked until this function returns, then meets the default action, so
// the process ends with that signal's own status.
void on_signal(int signal) {
  for (int i = 0; i < kSlots; ++i) {
    if (slot_used[i].load()) ::unlink(slot_names[i]);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

PendingFile::~PendingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
  give_slot(slot_);
}

bool PendingFile::create(const std::string& path, std::string* error) {
  path_ = path;
  std::string folder = folder_of_path(path);
  std::string pattern = folder + "/." + base_name(path) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkstemp(name.data());
  if (fd_ < 0) {
    *error = "cannot create a file in " + folder + ": " + std::strerror(errno);
    return false;
  }
  temp_ = name.data();
  slot_ = take_slot(temp_);
  // Readable as any new file is, as the folder's umask has it.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
  return true;
}

bool PendingFile::write(const std::string& bytes, std::string* error) {
  const int failure = write_all(fd_, bytes);
  if (failure != 0) {
    *error = std::strerror(failure);
    return false;
  }
  return true;
}

bool PendingFile::commit(std::string* error) {
  if (::fsync(fd_) != 0 && errno != EINVAL) {
    *error = std::strerror(errno);
    return false;
  }
  const int fd = fd_;
  // Cleared before the close, so that the destructor does not close the same number again, which
  // by then could belong to another file.
  fd_ = -1;
  if (::close(fd) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  // An empty name tells the destructor there is nothing to remove; on the failures above it stays
  // set and the temporary file goes.
  temp_.clear();
  return true;
}

void remove_pending_files_on_signals() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

std::string output_refusal(const std::string& path, const std::vector<struct stat>& inputs) {
  struct stat st;
  // lstat does not follow links, so a dangling one is seen as a link and not taken for a free
  // name.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return "";
    return std::strerror(errno);
  }
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link; name the file itself";
  if (!S_ISREG(st.st_mode)) return "it is not a plain file";
  for (const struct stat& input : inputs) {
    if (names_file(path, input)) return "it is one of the inputs";
  }
  return "";
}

std::string cue_refusal(const std::string& path, const std::string& audio_name,
                        const std::vector<struct stat>& inputs) {
  std::string refusal = output_refusal(path, inputs);
  if (!refusal.empty()) return refusal;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? "" : std::strerror(errno);
  char head[4096];
  const ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  const std::string text(head, n > 0 ? static_cast<std::size_t>(n) : 0);
  // The leading newline matches because side_cue_text() writes a TITLE line before FILE. A sheet
  // that is empty or cannot be read yields empty text and is refused here.
  if (text.find("\nFILE \"" + audio_name + "\" WAVE\n") == std::string::npos)
    return "it is a cue sheet of another file";
  return "";
}

}  // namespace reelcalc
