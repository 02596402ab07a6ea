// POSIX: the calls behind PosixEnv, each taking EINTR in its stride.
#include "port/posix_env.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "port/write_all.h"
#include "port/write_back.h"

namespace reelcalc {
namespace {

FileInfo info_of(const struct stat& st) {
  FileInfo info;
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  // A negative st_size would turn into a huge number in the unsigned cast, so it counts as 0.
  info.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  info.own = st.st_uid == ::geteuid();
  if (S_ISREG(st.st_mode)) {
    info.kind = FileInfo::Kind::kRegular;
  } else if (S_ISDIR(st.st_mode)) {
    info.kind = FileInfo::Kind::kFolder;
  } else if (S_ISCHR(st.st_mode)) {
    info.kind = FileInfo::Kind::kDevice;
  } else if (S_ISLNK(st.st_mode)) {
    info.kind = FileInfo::Kind::kLink;
  } else {
    info.kind = FileInfo::Kind::kOther;
  }
  return info;
}

FileInfo missing(int error) {
  FileInfo info;
  info.error = error;
  return info;
}

// Must run straight after the call that opened fd, before anything else can change errno. On
// success *error keeps what it held.
int opened(int fd, int* error) {
  if (fd < 0) *error = errno;
  return fd < 0 ? Env::kNoHandle : fd;
}

// The names a signal handler removes: fixed slots, as a handler may not
// allocate.
constexpr int kSlots = 8;
// The closing NUL is counted in, so the longest name a slot takes is 4095 bytes.
constexpr std::size_t kSlotBytes = 4096;
char slot_names[kSlots][kSlotBytes];
std::atomic<bool> slot_used[kSlots];

// Keeps to unlink, signal and raise, which POSIX lets a handler call. The caught signal stays
// blocked while the handler runs, so the raised one arrives when it returns and, with the default
// action back, ends the program by that same signal: a parent process sees the true cause.
void on_stopping_signal(int signal) {
  for (int i = 0; i < kSlots; ++i) {
    if (slot_used[i].load()) ::unlink(slot_names[i]);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// The random part mkostemp fills in.
constexpr char kRandom[] = "XXXXXX";

}  // namespace

void ignore_size_limit_signal() { std::signal(SIGXFSZ, SIG_IGN); }

void ignore_write_signals() {
  std::signal(SIGPIPE, SIG_IGN);
  ignore_size_limit_signal();
}

unsigned hold_closed_standard_streams() {
  unsigned closed = 0;
  for (int fd : {0, 1, 2}) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      closed |= 1u << fd;
      // Opened against the stream's direction, so that reading 0 or writing 1 or 2 fails with
      // EBADF instead of vanishing into /dev/null. open gives the lowest free number, so going
      // upwards from 0 fills the very slot being looked at. With 0 and 2 closed the result is 1 |
      // 4 = 5.
      const int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
      if (held >= 0 && held != fd) ::close(held);
    }
  }
  return closed;
}

int PosixEnv::open_to_read(const std::string& name, int* error) {
  return opened(::open(name.c_str(), O_RDONLY), error);
}

long PosixEnv::read(int handle, char* bytes, std::size_t n, int* error) {
  for (;;) {
    ssize_t got = ::read(handle, bytes, n);
    // A signal that came before any byte is no failure, so the read starts again. Fewer than n
    // bytes is no failure either, and 0 is the end of the input.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) *error = errno;
    return static_cast<long>(got);
  }
}

FileInfo PosixEnv::info(int handle) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return missing(errno);
  FileInfo info = info_of(st);
  info.readable = (::fcntl(handle, F_GETFL) & O_ACCMODE) != O_WRONLY;
  return info;
}

FileInfo PosixEnv::info(const std::string& name, bool follow_links) {
  struct stat st;
  if ((follow_links ? ::stat(name.c_str(), &st) : ::lstat(name.c_str(), &st)) != 0) {
    return missing(errno);
  }
  FileInfo info = info_of(st);
  info.readable = ::access(name.c_str(), R_OK) == 0;
  info.writable = ::access(name.c_str(), W_OK) == 0;
  return info;
}

int PosixEnv::can_create_in(const std::string& folder) {
  return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

int PosixEnv::create_or_empty(const std::string& name, int* error) {
  return opened(::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), error);
}

// O_EXCL makes a name that is already there, even as a dangling link, fail with EEXIST;
// write_temporary counts on that to move on to its next name.
int PosixEnv::create_new(const std::string& name, int* error) {
  // Private until keep_permissions gives it those of the file it replaces,
  // so that no one can open it on the way.
  return opened(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600), error);
}

int PosixEnv::keep_permissions(int handle, const std::string& like) {
  struct stat st;
  if (::stat(like.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    // Best effort: only the superuser may give a file away, and a group
    // the run is not in cannot be taken; the permissions still hold.
    const int given = ::fchown(handle, st.st_uid, st.st_gid);
    (void)given;
    // Only the nine permission bits are carried over: a mode of 04755 gives 0755, without the
    // set-user-ID bit.
    return ::fchmod(handle, st.st_mode & 0777) == 0 ? 0 : errno;
  }
  // The umask can only be read by setting it, so it is put back at once. With a umask of 022, a
  // file that replaces no regular file gets 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return ::fchmod(handle, 0666 & ~mask) == 0 ? 0 : errno;
}

int PosixEnv::replace(const std::string& name, const FileInfo& checked, int* error) {
  // Opened without emptying, so that a file put in the checked one's place
  // is found out before a byte of it is lost; a named pipe put there does
  // not wait for a reader.
  int fd = ::open(name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return opened(fd, error);
  struct stat st;
  int failure = 0;
  // Asks the descriptor, not the name, so that the file compared with `checked` is the very one
  // emptied below, whatever the name leads to by then.
  if (::fstat(fd, &st) != 0) {
    failure = errno;
  } else if (!S_ISREG(st.st_mode) || !info_of(st).same_file(checked)) {
    failure = EEXIST;
  } else if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
    failure = errno;
  }
  // The error was copied into `failure` first, since this close may change errno.
  if (failure != 0) {
    ::close(fd);
    *error = failure;
    return kNoHandle;
  }
  return fd;
}

int PosixEnv::write_all(int handle, std::string_view bytes) {
  return reelcalc::write_all(handle, bytes);
}

// Not tried again after EINTR: on Linux the descriptor is already free by then, and its number may
// belong to another thread's file.
int PosixEnv::close(int handle) { return ::close(handle) == 0 ? 0 : errno; }

bool PosixEnv::is_terminal(int handle) { return ::isatty(handle) == 1; }

int PosixEnv::remove(const std::string& name) { return ::unlink(name.c_str()) == 0 ? 0 : errno; }

FolderView PosixEnv::folder_view() { return system_folder_view(); }

int PosixEnv::open_plain_to_read(const std::string& name, int* error) {
  // Without O_NONBLOCK, opening a named pipe waits for a writer.
  int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return opened(fd, error);
  // The file's kind is checked only once it is open, so it can't change between check and use.
  // Setting the flags to 0 then drops O_NONBLOCK.
  struct stat st;
  int failure = 0;
  if (::fstat(fd, &st) != 0) {
    failure = errno;
  } else if (!S_ISREG(st.st_mode)) {
    failure = kNotPlainFile;
  } else if (::fcntl(fd, F_SETFL, 0) != 0) {
    failure = errno;
  }
  if (failure != 0) {
    ::close(fd);
    *error = failure;
    return kNoHandle;
  }
  return fd;
}

int PosixEnv::read_folder(const std::string& name, std::vector<std::string>* names) {
  DIR* dir = ::opendir(name.c_str());
  if (dir == nullptr) return errno;
  int failure = 0;
  for (;;) {
    // readdir returns null both at the end and on failure; only an errno cleared beforehand tells
    // them apart. Names found before a failure stay in *names, which is added to and not emptied.
    errno = 0;
    const struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      failure = errno;
      break;
    }
    const std::string found = entry->d_name;
    if (found != "." && found != "..") names->push_back(found);
  }
  ::closedir(dir);
  return failure;
}

int PosixEnv::rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

Env& system_env() {
  static PosixEnv env;
  return env;
}

long PosixEnv::read_at(int handle, char* bytes, std::size_t n, std::uint64_t offset, int* error) {
  for (;;) {
    const ssize_t got = ::pread(handle, bytes, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) *error = errno;
    return static_cast<long>(got);
  }
}

int PosixEnv::write_at(int handle, std::string_view bytes, std::uint64_t offset) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  off_t at = static_cast<off_t>(offset);
  while (left > 0) {
    const ssize_t n = ::pwrite(handle, p, left, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // No progress and no error would loop forever, so it counts as a failure. A short write goes
    // on where it stopped: 4 of 10 bytes taken at offset 100 leave 6 for offset 104.
    if (n == 0) return EIO;
    p += n;
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

int PosixEnv::seek(int handle, std::uint64_t offset) {
  return ::lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

int PosixEnv::flush(int handle) {
  // A file where fsync means nothing (a pipe, /dev/null) loses nothing.
  return ::fsync(handle) != 0 && errno != EINVAL ? errno : 0;
}

void PosixEnv::start_flush(int handle) { start_write_back(handle); }

std::size_t PosixEnv::name_max(const std::string& folder) {
  const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 both on failure and where there is no limit; 255 stands in for either.
  return most > 0 ? static_cast<std::size_t>(most) : 255;
}

int PosixEnv::create_temporary(const std::string& folder, const std::string& prefix,
                               std::string* name, int* error) {
  const std::string pattern = folder + "/" + prefix + kRandom;
  // mkostemp writes its choice over the six X's, so it needs a writable, NUL-ended copy, with the
  // X's last.
  std::vector<char> chosen(pattern.begin(), pattern.end());
  chosen.push_back('\0');
  const int fd = ::mkostemp(chosen.data(), O_CLOEXEC);
  if (fd < 0) return opened(fd, error);
  *name = chosen.data();
  // Held while the run works, so that another run never takes it for
  // the leftover of a killed one.
  ::flock(fd, LOCK_EX | LOCK_NB);
  // Readable as any new file is, as the umask has it.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  return fd;
}

// Gives false at once, without waiting, when another open of the file has the lock. The lock goes
// with the last descriptor of its open file, so a killed run leaves none behind.
bool PosixEnv::hold(int handle) { return ::flock(handle, LOCK_EX | LOCK_NB) == 0; }

int PosixEnv::create_spool(const std::string& folder, int* error) {
  const std::string pattern = folder + "/.reelcalc-render-" + kRandom;
  std::vector<char> chosen(pattern.begin(), pattern.end());
  chosen.push_back('\0');
  const int fd = ::mkostemp(chosen.data(), O_CLOEXEC);
  // The name is removed while the file is open: its bytes last until the descriptor closes, and
  // nothing is left in the folder however the run ends.
  if (fd < 0) return opened(fd, error);
  ::unlink(chosen.data());
  return fd;
}

int PosixEnv::remove_on_stop(const std::string& name) {
  if (name.size() >= kSlotBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    // The exchange lets just one of several threads claim a free slot; a loser goes on to the
    // next. With all 8 taken the result is -1, which forget_on_stop ignores.
    if (slot_used[i].load() || !slot_used[i].compare_exchange_strong(expected, true)) continue;
    std::memcpy(slot_names[i], name.c_str(), name.size() + 1);
    return i;
  }
  return -1;
}

void PosixEnv::forget_on_stop(int token) {
  if (token >= 0 && token < kSlots) slot_used[token].store(false);
}

void PosixEnv::remove_pending_on_stop() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                     SIGVTALRM, SIGPROF, SIGXCPU}) {
    struct sigaction old;
    // A signal the parent had ignored, as nohup does with SIGHUP, stays ignored. SIGPIPE is taken
    // over regardless, so calling ignore_write_signals after this would undo its handler.
    if (signal != SIGPIPE && ::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
      continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_stopping_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
  ignore_size_limit_signal();
}

}  // namespace reelcalc
