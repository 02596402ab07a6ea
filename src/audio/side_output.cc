#include "audio/side_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "audio/side_cue.h"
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

// The random part mkstemp fills in.
constexpr char kRandom[] = "XXXXXX";
constexpr std::size_t kRandomBytes = sizeof kRandom - 1;

int take_slot(const std::string& name) {
  if (name.size() >= kSlotBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (slot_used[i].load() || !slot_used[i].compare_exchange_strong(expected, true)) continue;
    std::memcpy(slot_names[i], name.c_str(), name.size() + 1);
    return i;
  }
  return -1;
}

void give_slot(int slot) {
  if (slot >= 0) slot_used[slot].store(false);
}

void on_signal(int signal) {
  for (int i = 0; i < kSlots; ++i) {
    if (slot_used[i].load()) ::unlink(slot_names[i]);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

std::string base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The most bytes a name in folder may hold.
std::size_t name_max_of(const std::string& folder) {
  const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<std::size_t>(most) : 255;
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// name without its extension (from its last '.', unless that starts it).
std::string stem_of(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Whether a stale temporary may hold these first bytes: what the side's
// writers start a file with, or nothing yet.
bool looks_like_ours(const std::string& head) {
  for (const char* start : {"fLaC", "RIFF", "TITLE \""}) {
    const std::size_t n = std::strlen(start);
    if (head.compare(0, n, start, head.size() < n ? head.size() : n) == 0) return true;
  }
  return false;
}

}  // namespace

PendingFile::~PendingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
  give_slot(slot_);
}

std::string temporary_prefix(std::string_view path, std::size_t name_max) {
  std::string name = base_name(path);
  // "." before it, "." and the random part after it.
  const std::size_t room = name_max > kRandomBytes + 2 ? name_max - kRandomBytes - 2 : 1;
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return "." + name + ".";
}

bool PendingFile::create(const std::string& path, std::string* error) {
  path_ = path;
  const std::string folder = folder_of_path(path);
  const std::string pattern = folder + "/" + temporary_prefix(path, name_max_of(folder)) + kRandom;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    *error = "cannot create a file in " + folder + ": " + std::strerror(errno);
    return false;
  }
  temp_ = name.data();
  slot_ = take_slot(temp_);
  // Held while the render runs, so that another run never takes it for
  // the leftover of a killed one.
  ::flock(fd_, LOCK_EX | LOCK_NB);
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

bool PendingFile::flush(std::string* error) {
  if (flushed_) return true;
  if (::fsync(fd_) != 0 && errno != EINVAL) {
    *error = std::strerror(errno);
    return false;
  }
  flushed_ = true;
  return true;
}

bool PendingFile::commit(std::string* error) {
  if (!flush(error)) return false;
  // Renamed while still open and locked; a close after fsync loses nothing.
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  temp_.clear();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  return true;
}

void remove_stale_temporaries(const std::string& path) {
  const std::string folder = folder_of_path(path);
  const std::string prefix = temporary_prefix(path, name_max_of(folder));
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() == prefix.size() + kRandomBytes && name.compare(0, prefix.size(), prefix) == 0)
      stale.push_back(folder + "/" + name);
  }
  ::closedir(dir);
  for (const std::string& name : stale) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    char head[8];
    const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    // A render that still runs holds its temporaries locked.
    const bool unheld = plain && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const ssize_t n = unheld ? ::pread(fd, head, sizeof head, 0) : -1;
    if (n >= 0 && looks_like_ours(std::string(head, static_cast<std::size_t>(n))))
      ::unlink(name.c_str());
    ::close(fd);
  }
}

void remove_pending_files_on_signals() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                     SIGVTALRM, SIGPROF, SIGXCPU}) {
    struct sigaction old;
    if (signal != SIGPIPE && ::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
      continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

FileInfo input_identity(int fd) {
  FileInfo info;
  struct stat st;
  if (::fstat(fd, &st) != 0) return info;
  info.kind = S_ISREG(st.st_mode) ? FileInfo::Kind::kRegular : FileInfo::Kind::kOther;
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  return info;
}

std::string output_refusal(const std::string& path, const InputFiles& inputs) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return "";
    return std::strerror(errno);
  }
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link; name the file itself";
  if (!S_ISREG(st.st_mode)) return "it is not a plain file";
  // A plain file, not a link: its own entry is the file.
  FileInfo output;
  output.kind = FileInfo::Kind::kRegular;
  output.device = static_cast<std::uint64_t>(st.st_dev);
  output.inode = static_cast<std::uint64_t>(st.st_ino);
  return inputs.holds(output) ? "it is one of the inputs" : "";
}

std::string cue_refusal(const std::string& path, const std::string& audio_name,
                        const std::string& side_name, const std::vector<std::string>& titles,
                        const InputFiles& inputs) {
  std::string refusal = output_refusal(path, inputs);
  if (!refusal.empty()) return refusal;
  // Never blocks: output_refusal found a plain file, or nothing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? "" : std::strerror(errno);
  // A sheet of this program's holds at most 99 tracks of a few lines.
  std::string text;
  char buffer[65536];
  for (ssize_t n;
       text.size() <= kMostSideCueBytes && (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (text.substr(0, 4096).find("\nFILE \"" + audio_name + "\" WAVE\n") != std::string::npos)
    return "";
  // The sheet this side would have had in the other format: its title and
  // its tracks' titles as side_cue_text writes them.
  std::vector<CueMark> marks;
  for (const std::string& title : titles) marks.push_back(CueMark{title, 0});
  SideCueFacts found, own;
  if (read_side_cue(text, &found) &&
      read_side_cue(side_cue_text(audio_name, side_name, marks, 44100), &own) &&
      found.title == own.title && found.track_titles == own.track_titles &&
      stem_of(found.file) == stem_of(audio_name)) {
    const std::string extension = lower(found.file.substr(stem_of(found.file).size()));
    if (extension == ".flac" || extension == ".wav") return "";
  }
  return "it is a cue sheet of another file";
}

std::string cue_name_refusal(std::string_view audio_name) {
  for (std::size_t i = 0; i < audio_name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(audio_name[i]);
    const bool c1 = c == 0xC2 && i + 1 < audio_name.size() &&
                    static_cast<unsigned char>(audio_name[i + 1]) < 0xA0 &&
                    static_cast<unsigned char>(audio_name[i + 1]) >= 0x80;
    if (c == '"' || c < 0x20 || c == 0x7F || c1)
      return "its cue sheet could not name it: a cue sheet's FILE line holds no double quote "
             "and no control character; choose another name";
  }
  return "";
}

}  // namespace reelcalc
