// An environment held in memory: folders, plain files, symbolic links,
// named pipes and devices, each with an identity and its permissions, and
// standard streams that keep what is written to them. Tests run whole
// programs over it, and make any write, rename or close fail on purpose
// (a full disk, a file past its size limit, a folder gone read-only) to see
// that nothing of the user's is lost. Its calls may come from several
// threads at once (a render decodes its songs side by side).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "port/env.h"

namespace reelcalc {

class MemoryEnv : public Env {
 public:
  // The steps that can be made to fail (kClose: the close of a handle
  // opened for writing, the one that can lose bytes).
  enum class Step { kWrite, kRename, kClose };

  // An empty root folder, which is also the current folder.
  MemoryEnv();
  // A copy would share its files with the original: moved only.
  MemoryEnv(const MemoryEnv&) = delete;
  MemoryEnv& operator=(const MemoryEnv&) = delete;
  MemoryEnv(MemoryEnv&&) = default;
  MemoryEnv& operator=(MemoryEnv&&) = default;

  // The world as a test builds it. Paths are absolute or from the current
  // folder; the folders on the way must be there.
  void add_folder(const std::string& path);
  void add_file(const std::string& path, const std::string& bytes);
  void add_link(const std::string& path, const std::string& target);
  // A named pipe; with `writer` true a writer waits at the other end and
  // sends `bytes`, else opening it to read would wait forever.
  void add_pipe(const std::string& path, bool writer = false, const std::string& bytes = "");
  void add_device(const std::string& path);
  // Permissions, as chmod would set them for a user who does not own the
  // file (a name's own entry, links not followed).
  void set_permissions(const std::string& path, bool readable, bool writable,
                       bool searchable = true);
  void set_current_folder(const std::string& path);

  void set_standard_input(const std::string& bytes);
  void set_terminal(bool standard_output_is_terminal, bool standard_error_is_terminal);
  const std::string& standard_output_text() const;
  const std::string& standard_error_text() const;

  // What a name holds, every link followed ("" for none), and whether
  // anything at all stands at the name itself.
  std::string bytes(const std::string& path) const;
  bool has(const std::string& path) const;
  // Every name in the tree with what it holds (links as "-> target",
  // folders as "/"), for comparing a whole tree before and after a run.
  std::map<std::string, std::string> tree() const;

  // Makes the nth step of `step` from now (counted from 1) fail with
  // `error`; a failed write writes half its bytes first, as a disk that
  // fills up does.
  void fail_at(Step step, int nth, int error);
  // How many steps of `step` were taken since the environment was made.
  int count(Step step) const;
  // Whether the run tried to open a named pipe that has no writer, which
  // on a system would have kept it waiting forever.
  bool waited_on_pipe() const { return waited_on_pipe_; }
  // How many handles are open, standard streams aside.
  int open_handles() const;

  int standard_input() override { return 0; }
  int standard_output() override { return 1; }
  int standard_error() override { return 2; }
  int open_to_read(const std::string& name, int* error) override;
  int open_plain_to_read(const std::string& name, int* error) override;
  long read(int handle, char* bytes, std::size_t n, int* error) override;
  FileInfo info(int handle) override;
  FileInfo info(const std::string& name, bool follow_links = true) override;
  int can_create_in(const std::string& folder) override;
  int create_or_empty(const std::string& name, int* error) override;
  int create_new(const std::string& name, int* error) override;
  int replace(const std::string& name, const FileInfo& checked, int* error) override;
  int write_all(int handle, std::string_view bytes) override;
  int close(int handle) override;
  bool is_terminal(int handle) override;
  int remove(const std::string& name) override;
  int read_folder(const std::string& name, std::vector<std::string>* names) override;
  int rename(const std::string& from, const std::string& to) override;
  FolderView folder_view() override;
  long read_at(int handle, char* bytes, std::size_t n, std::uint64_t offset, int* error) override;
  int write_at(int handle, std::string_view bytes, std::uint64_t offset) override;
  int seek(int handle, std::uint64_t offset) override;
  std::size_t name_max(const std::string& folder) override;
  int create_temporary(const std::string& folder, const std::string& prefix, std::string* name,
                       int* error) override;
  bool hold(int handle) override;
  int create_spool(const std::string& folder, int* error) override;

 private:
  struct Node {
    FileInfo::Kind kind = FileInfo::Kind::kRegular;
    std::uint64_t inode = 0;
    std::string bytes;   // a file's bytes, a pipe's waiting bytes, a device's received bytes
    std::string target;  // a link's
    bool readable = true, writable = true, searchable = true;
    bool writer = false;  // a pipe's
    bool terminal = false;
    int holder = 0;  // the handle that holds it, or 0
  };
  struct Handle {
    std::shared_ptr<Node> node;
    std::size_t offset = 0;
    bool reads = true;
    bool writes = false;
  };
  struct Failure {
    int at = 0;  // the step's count at which it fails
    int error = 0;
  };

  // The absolute path without "." and ".." that `path` names, every link
  // on the way followed, and the last one too when `follow` is true;
  // false with *error when a folder on the way is missing or closed.
  bool resolve(const std::string& path, bool follow, std::string* resolved, int* error) const;
  std::shared_ptr<Node> find(const std::string& path, bool follow, int* error) const;
  // The folder a new name would stand in, which must take new files.
  int creatable(const std::string& resolved) const;
  std::shared_ptr<Node> make(FileInfo::Kind kind);
  void put(const std::string& path, std::shared_ptr<Node> node);
  int handle_for(std::shared_ptr<Node> node, bool reads, bool writes = false);
  // The handle open for writing, or nullptr.
  Handle* writer(int handle);
  // Writes bytes into the handle's file at `at`, growing it; a failed
  // write writes half of them.
  int write_into(Handle& open, std::string_view bytes, std::size_t at);
  // The error of the failure planned for this step, or 0.
  int step(Step step);

  std::map<std::string, std::shared_ptr<Node>> nodes_;  // by absolute path
  std::map<int, Handle> handles_;
  std::string current_ = "/";
  std::uint64_t next_inode_ = 1;
  int next_handle_ = 3;
  int counts_[3] = {0, 0, 0};
  std::vector<std::pair<Step, Failure>> failures_;
  bool waited_on_pipe_ = false;
  int next_temporary_ = 0;
  std::unique_ptr<std::recursive_mutex> mutex_ = std::make_unique<std::recursive_mutex>();
};

}  // namespace reelcalc
