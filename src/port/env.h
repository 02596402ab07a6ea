// The outside world as a run sees it: files to read and to create, their
// identities, and whether a stream is a terminal. The run sequence asks
// only this, so that the same steps run on the system (posix_env.h) and
// over the page's in-memory folder. Files are named by handles, which the
// environment gives out and takes back.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "port/folder_view.h"

namespace reelcalc {

// What a name or a handle leads to, as far as a run asks.
struct FileInfo {
  enum class Kind {
    kNone,     // nothing there (or nothing to be seen: `error` says why)
    kRegular,  // a plain file
    kFolder,
    kDevice,  // a terminal, /dev/null and their like: nothing is lost in them
    kLink,    // a symbolic link, for a name looked at without following it
    kOther,   // a named pipe, a socket
  };
  Kind kind = Kind::kNone;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;  // a plain file's bytes
  int error = 0;           // the errno that kNone stands for
  bool readable = true;    // for a handle: whether it was opened for reading
  bool writable = true;    // for a name: whether this run may write to it
  bool own = true;         // whether the run's user owns it

  bool exists() const { return kind != Kind::kNone; }
  // Whether both are the same file (both there, same device and inode).
  bool same_file(const FileInfo& other) const {
    return exists() && other.exists() && device == other.device && inode == other.inode;
  }
};

class Env {
 public:
  static constexpr int kNoHandle = -1;

  virtual ~Env() = default;

  // The handles of standard input and output; kNoHandle where the run has
  // none of its own.
  virtual int standard_input() = 0;
  virtual int standard_output() = 0;

  // Opens the file `name` to read: its handle, or kNoHandle with *error.
  virtual int open_to_read(const std::string& name, int* error) = 0;
  // Reads up to n bytes: how many (0 at the end), or -1 with *error.
  virtual long read(int handle, char* bytes, std::size_t n, int* error) = 0;

  // The file a handle is open on, or that a name leads to (every link
  // followed, or with follow_links false the name's own entry).
  virtual FileInfo info(int handle) = 0;
  virtual FileInfo info(const std::string& name, bool follow_links = true) = 0;
  // 0 when files can be created in `folder`, else the errno why not.
  virtual int can_create_in(const std::string& folder) = 0;

  // Creates `name` or empties the file it leads to, following links as a
  // plain open does: its handle, or kNoHandle with *error.
  virtual int create_or_empty(const std::string& name, int* error) = 0;
  // Creates `name`, which must not be there yet, not even as a link: its
  // handle, or kNoHandle with *error (EEXIST when something took the name).
  virtual int create_new(const std::string& name, int* error) = 0;
  // Empties the plain file `name` for writing, which must still be the
  // file `checked` (not a link, nor a file put in its place since).
  virtual int replace(const std::string& name, const FileInfo& checked, int* error) = 0;

  // Writes every byte; 0 or the errno of the failure.
  virtual int write_all(int handle, std::string_view bytes) = 0;
  // Lets go of a handle; 0 or the errno of a failure (a write that the
  // system had held back).
  virtual int close(int handle) = 0;

  virtual bool is_terminal(int handle) = 0;
  // Removes the file `name`; 0 or the errno of the failure.
  virtual int remove(const std::string& name) = 0;

  // The folder paths start from and the real paths of names.
  virtual FolderView folder_view() = 0;

  // What reelcalc-list and the writes that must be whole ask besides; an
  // environment without them fails each with ENOSYS.

  // The errno-like failure of open_plain_to_read for a name that leads to
  // something other than a plain file (a folder, a named pipe, a device).
  static constexpr int kNotPlainFile = -2;

  // Standard error's handle; kNoHandle where the run has none of its own.
  virtual int standard_error() { return kNoHandle; }
  // Opens `name` to read only where it leads to a plain file, and never
  // waits doing so (a named pipe with no writer would keep an open
  // waiting): its handle, or kNoHandle with *error (kNotPlainFile for a
  // folder, a pipe, a device).
  virtual int open_plain_to_read(const std::string& name, int* error) {
    (void)name;
    *error = ENOSYS;
    return kNoHandle;
  }
  // The names in the folder `name` (without "." and ".."), in the order
  // the system gives them; 0 or the errno of the failure.
  virtual int read_folder(const std::string& name, std::vector<std::string>* names) {
    (void)name, (void)names;
    return ENOSYS;
  }
  // Gives the file open on `handle`, made by create_new to take the place
  // of `like`, the owner and permissions of the plain file `like`, or where
  // nothing is there yet those a new file gets: a private list rewritten
  // stays private. 0 or the errno of the failure; an environment without
  // owners and permissions keeps none.
  virtual int keep_permissions(int handle, const std::string& like) {
    (void)handle, (void)like;
    return 0;
  }
  // Gives the file `from` the name `to`, in one step, replacing a file
  // there; 0 or the errno of the failure.
  virtual int rename(const std::string& from, const std::string& to) {
    (void)from, (void)to;
    return ENOSYS;
  }

  // What reelcalc-render asks besides: files read and written in place,
  // temporaries that take an output's name once whole, and spools; an
  // environment without them fails each with ENOSYS.

  // Reads up to n bytes from `offset`, the handle's place unmoved: how
  // many (0 from the end on), or -1 with *error.
  virtual long read_at(int handle, char* bytes, std::size_t n, std::uint64_t offset, int* error) {
    (void)handle, (void)bytes, (void)n, (void)offset;
    *error = ENOSYS;
    return -1;
  }
  // Writes every byte from `offset`, the handle's place unmoved; 0 or the
  // errno of the failure.
  virtual int write_at(int handle, std::string_view bytes, std::uint64_t offset) {
    (void)handle, (void)bytes, (void)offset;
    return ENOSYS;
  }
  // Moves the place where the handle's writes go on; 0 or the errno.
  virtual int seek(int handle, std::uint64_t offset) {
    (void)handle, (void)offset;
    return ENOSYS;
  }
  // Puts what was written through handle on the disk, so that a full disk
  // or a failing device shows before a file is renamed; 0 or the errno.
  virtual int flush(int handle) {
    (void)handle;
    return 0;
  }
  // Starts putting what was written through handle on the disk, without
  // waiting for it, so that a later flush of a long file has little left
  // to wait for. A hint: what fails shows at that flush.
  virtual void start_flush(int handle) { (void)handle; }
  // The most bytes a name in `folder` may hold.
  virtual std::size_t name_max(const std::string& folder) {
    (void)folder;
    return 255;
  }
  // Creates a new plain file in `folder`, named `prefix` and six
  // characters the environment picks, open to write and to read, readable
  // as any new file is, and held (see hold) for as long as it is open: its
  // handle with *name its path, or kNoHandle with *error.
  virtual int create_temporary(const std::string& folder, const std::string& prefix,
                               std::string* name, int* error) {
    (void)folder, (void)prefix, (void)name;
    *error = ENOSYS;
    return kNoHandle;
  }
  // Holds the file open on handle for this run; false where another run
  // holds it (a render still at work on its temporaries).
  virtual bool hold(int handle) {
    (void)handle;
    return true;
  }
  // A file in `folder` to write and read back that no name leads to, gone
  // once its handle is closed whatever happens: its handle, or kNoHandle
  // with *error.
  virtual int create_spool(const std::string& folder, int* error) {
    (void)folder;
    *error = ENOSYS;
    return kNoHandle;
  }
  // Has the file `name` removed should a signal end the program before
  // forget_on_stop(the number returned); -1 where it cannot be.
  virtual int remove_on_stop(const std::string& name) {
    (void)name;
    return -1;
  }
  virtual void forget_on_stop(int token) { (void)token; }
  // From here on, a signal that ends the program (SIGINT, SIGTERM, SIGHUP,
  // SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
  // SIGXCPU) removes the files remove_on_stop named, then ends it as the
  // signal would; a signal the program was started with ignored stays
  // ignored (nohup), but for SIGPIPE, which ends a run whose reader is
  // gone. SIGXFSZ is ignored, so that a file past the size limit is a
  // failed write (EFBIG) like any other.
  virtual void remove_pending_on_stop() {}
};

}  // namespace reelcalc
