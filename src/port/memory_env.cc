// The environment in memory: a tree of nodes by absolute path, resolved
// as a POSIX system resolves names (links followed on the way, at most 40),
// and refusing as one does (EACCES, ENOENT, ENOTDIR, EISDIR, EEXIST).
#include "port/memory_env.h"

#include <algorithm>
#include <cerrno>

namespace reelcalc {
namespace {

// The 41st link followed in one walk fails with ELOOP, which is also what ends a walk between two
// links that point at each other.
constexpr int kMostLinks = 40;
constexpr std::size_t kMostNameBytes = 255;
// Measured on the path as it is passed in, before the current folder or a link's target is added
// to it.
constexpr std::size_t kMostPathBytes = 4095;

// Empty parts are dropped, so "//a//b/" gives a and b, and "/" gives none. "." and ".." stay in
// for resolve to deal with, and a slash at the end is lost, so resolve looks for it separately.
std::vector<std::string> parts_of(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at < path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (slash > at) parts.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return parts;
}

// Builds the one spelling under which nodes_ keeps a path: a and b give "/a/b", no parts give "/".
// A lookup with any other spelling, such as a slash at the end, finds nothing.
std::string joined(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  return path.empty() ? "/" : path;
}

// Expects a path as joined writes it: "/a/b" gives "/a", while "/a" and "/" itself both give "/".
std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}  // namespace

MemoryEnv::MemoryEnv() {
  // The root has to be there first: resolve looks up the folder that holds each part, so without
  // it no name could be walked.
  nodes_["/"] = make(FileInfo::Kind::kFolder);
  // Standard input counts as a pipe: read takes from it in order, while read_at and seek refuse it
  // with ESPIPE. Its node is not in the tree, so no name leads to it.
  auto in = make(FileInfo::Kind::kOther);
  in->writer = true;
  handles_[0] = {in, 0, true, false};
  // Output and error get a node each, so that their texts stay apart. Being devices, they gather
  // what is written by appending.
  handles_[1] = {make(FileInfo::Kind::kDevice), 0, false, true};
  handles_[2] = {make(FileInfo::Kind::kDevice), 0, false, true};
}

// The node gets an inode of its own but no place in the tree; the caller puts it there or leaves
// it reachable by handle alone. Callers often hold the lock already, which is why the mutex is
// recursive.
std::shared_ptr<MemoryEnv::Node> MemoryEnv::make(FileInfo::Kind kind) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  auto node = std::make_shared<Node>();
  node->kind = kind;
  node->inode = next_inode_++;
  return node;
}

// Places the node without asking for permissions, and takes the place of a node already there;
// handles open on the old one keep it. A link at the end of the path is itself replaced, not
// followed.
void MemoryEnv::put(const std::string& path, std::shared_ptr<Node> node) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  std::string resolved;
  int error = 0;
  // A test may build what no name can reach (a path past the system's
  // limit): an absolute path is then taken as it is written.
  if (!resolve(path, false, &resolved, &error)) {
    // A relative path that cannot be resolved is dropped without a word. In an absolute one taken
    // as written, "." and ".." would stay as plain names, since resolve alone gives them meaning.
    if (path.empty() || path[0] != '/') return;
    resolved = joined(parts_of(path));
  }
  nodes_[resolved] = std::move(node);
}

void MemoryEnv::add_folder(const std::string& path) { put(path, make(FileInfo::Kind::kFolder)); }

void MemoryEnv::add_file(const std::string& path, const std::string& bytes) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  auto node = make(FileInfo::Kind::kRegular);
  node->bytes = bytes;
  put(path, node);
}

// The target is stored unchecked and read when a walk meets the link, so it may lead nowhere yet.
// A relative one starts from the link's own folder.
void MemoryEnv::add_link(const std::string& path, const std::string& target) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  auto node = make(FileInfo::Kind::kLink);
  node->target = target;
  put(path, node);
}

// Without a writer, open_to_read treats opening the pipe as a wait and fails; with one, the bytes
// can be read to their end.
void MemoryEnv::add_pipe(const std::string& path, bool writer, const std::string& bytes) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  auto node = make(FileInfo::Kind::kOther);
  node->writer = writer;
  node->bytes = bytes;
  put(path, node);
}

void MemoryEnv::add_device(const std::string& path) { put(path, make(FileInfo::Kind::kDevice)); }

void MemoryEnv::set_permissions(const std::string& path, bool readable, bool writable,
                                bool searchable) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  int error = 0;
  // The search obeys permissions itself: once a folder is not searchable, nothing below it can be
  // changed and the call does nothing. Set the inner paths first, then the folder. A link's own
  // flags are set, not its target's.
  if (auto node = find(path, false, &error)) {
    node->readable = readable;
    node->writable = writable;
    node->searchable = searchable;
  }
}

void MemoryEnv::set_current_folder(const std::string& path) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  std::string resolved;
  int error = 0;
  // Kept with its links already followed, because resolve splits current_ into parts without
  // looking for links in it.
  if (resolve(path, true, &resolved, &error)) current_ = resolved;
}

void MemoryEnv::set_standard_input(const std::string& bytes) { handles_[0].node->bytes = bytes; }

void MemoryEnv::set_terminal(bool standard_output_is_terminal, bool standard_error_is_terminal) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  handles_[1].node->terminal = standard_output_is_terminal;
  handles_[2].node->terminal = standard_error_is_terminal;
}

const std::string& MemoryEnv::standard_output_text() const { return handles_.at(1).node->bytes; }
const std::string& MemoryEnv::standard_error_text() const { return handles_.at(2).node->bytes; }

// Follows links. A missing file gives the same empty text as an empty one; has tells them apart,
// though it looks at the name's own entry.
std::string MemoryEnv::bytes(const std::string& path) const {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  int error = 0;
  auto node = find(path, true, &error);
  return node ? node->bytes : "";
}

// A link counts as there even when its target is missing.
bool MemoryEnv::has(const std::string& path) const {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  int error = 0;
  return find(path, false, &error) != nullptr;
}

// A flat picture by absolute path: a folder shows as "/", a link to b as "-> b", and anything else
// as its bytes.
std::map<std::string, std::string> MemoryEnv::tree() const {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  std::map<std::string, std::string> tree;
  for (const auto& [path, node] : nodes_) {
    switch (node->kind) {
      case FileInfo::Kind::kFolder:
        tree[path] = "/";
        break;
      case FileInfo::Kind::kLink:
        tree[path] = "-> " + node->target;
        break;
      default:
        tree[path] = node->bytes;
    }
  }
  return tree;
}

void MemoryEnv::fail_at(Step step, int nth, int error) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  // nth counts from this call on: with two writes already made, nth 1 makes the third one fail.
  failures_.push_back({step, {counts_[static_cast<int>(step)] + nth, error}});
}

int MemoryEnv::count(Step step) const { return counts_[static_cast<int>(step)]; }

// Counts an attempt and gives the errno planned for exactly that count, or 0. The count moves on
// after a failure too, so each plan strikes once; where two plans name the same count, the one
// added first wins.
int MemoryEnv::step(Step step) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  const int now = ++counts_[static_cast<int>(step)];
  for (const auto& [planned, failure] : failures_) {
    if (planned == step && failure.at == now) return failure.error;
  }
  return 0;
}

// Leaves out the three standard handles, which close never drops, so 0 means that whatever was
// opened has been closed.
int MemoryEnv::open_handles() const { return static_cast<int>(handles_.size()) - 3; }

bool MemoryEnv::resolve(const std::string& path, bool follow, std::string* resolved,
                        int* error) const {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  if (path.empty()) {
    *error = ENOENT;
    return false;
  }
  if (path.size() > kMostPathBytes) {
    *error = ENAMETOOLONG;
    return false;
  }
  std::vector<std::string> pending = parts_of(path);
  std::vector<std::string> done = path[0] == '/' ? std::vector<std::string>{} : parts_of(current_);
  const bool ends_in_slash = path.back() == '/';
  int links = 0;
  // Parts still to walk, from the back, so that a link's target goes in front.
  std::vector<std::string> todo(pending.rbegin(), pending.rend());
  while (!todo.empty()) {
    const std::string part = todo.back();
    todo.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      // Links before this point are already replaced by their targets, so ".." leads to the parent
      // of the target, not of the link. At the root it stays at the root.
      if (!done.empty()) done.pop_back();
      continue;
    }
    if (part.size() > kMostNameBytes) {
      *error = ENAMETOOLONG;
      return false;
    }
    // Checks the folder that is to hold the part before stepping into it, so a missing folder on
    // the way fails here, one part later than it was named.
    auto folder = nodes_.find(joined(done));
    if (folder == nodes_.end()) {
      *error = ENOENT;
      return false;
    }
    if (folder->second->kind != FileInfo::Kind::kFolder) {
      *error = ENOTDIR;
      return false;
    }
    // Asked of folders walked through. The last one named is not tested here, so a folder closed
    // to searching can still be looked at itself.
    if (!folder->second->searchable) {
      *error = EACCES;
      return false;
    }
    done.push_back(part);
    auto here = nodes_.find(joined(done));
    const bool last = todo.empty();
    // A link on the way is always followed. One at the end is followed if the caller asks or the
    // name ends in a slash, since "link/" means the folder behind it.
    if (here != nodes_.end() && here->second->kind == FileInfo::Kind::kLink &&
        (!last || follow || ends_in_slash)) {
      if (++links > kMostLinks) {
        *error = ELOOP;
        return false;
      }
      const std::string& target = here->second->target;
      // The link's own name comes off, so that a relative target goes on from the folder holding
      // the link; an absolute one starts again at the root.
      done.pop_back();
      if (!target.empty() && target[0] == '/') done.clear();
      std::vector<std::string> more = parts_of(target);
      for (auto it = more.rbegin(); it != more.rend(); ++it) todo.push_back(*it);
    }
  }
  *resolved = joined(done);
  // "name/" leads only to a folder.
  auto last = nodes_.find(*resolved);
  if (ends_in_slash && last != nodes_.end() && last->second->kind != FileInfo::Kind::kFolder) {
    *error = ENOTDIR;
    return false;
  }
  return true;
}

// Adds the lookup that resolve leaves out, so a missing last part is ENOENT here.
std::shared_ptr<MemoryEnv::Node> MemoryEnv::find(const std::string& path, bool follow,
                                                 int* error) const {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  std::string resolved;
  if (!resolve(path, follow, &resolved, error)) return nullptr;
  auto found = nodes_.find(resolved);
  if (found == nodes_.end()) {
    *error = ENOENT;
    return nullptr;
  }
  return found->second;
}

// Takes a path already resolved and asks the folder holding it, not the file. remove and rename
// use it too, since taking an entry away changes the folder just as adding one does.
int MemoryEnv::creatable(const std::string& resolved) const {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  auto folder = nodes_.find(parent_of(resolved));
  if (folder == nodes_.end()) return ENOENT;
  if (folder->second->kind != FileInfo::Kind::kFolder) return ENOTDIR;
  if (!folder->second->writable || !folder->second->searchable) return EACCES;
  return 0;
}

// Numbers go up and are not given out again, so a handle used after its close is refused with
// EBADF instead of reaching another file. The handle shares the node, which therefore outlives its
// name when the file is removed or replaced.
int MemoryEnv::handle_for(std::shared_ptr<Node> node, bool reads, bool writes) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  const int handle = next_handle_++;
  handles_[handle] = {std::move(node), 0, reads, writes};
  return handle;
}

// An unknown handle and one open for reading alone both give nullptr, which callers report as
// EBADF.
MemoryEnv::Handle* MemoryEnv::writer(int handle) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  auto found = handles_.find(handle);
  return found == handles_.end() || !found->second.writes ? nullptr : &found->second;
}

int MemoryEnv::write_into(Handle& open, std::string_view bytes, std::size_t at) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  const int failure = step(Step::kWrite);
  // A planned failure still leaves the first half in place, like a disk that fills up midway: of
  // 10 bytes, 5 are written and the errno is returned.
  if (failure) bytes = bytes.substr(0, bytes.size() / 2);
  std::string& all = open.node->bytes;
  if (open.node->kind == FileInfo::Kind::kDevice) {
    all.append(bytes);
    return failure;
  }
  // A write past the end fills the gap with zero bytes: 2 bytes at offset 5 of a 3-byte file make
  // it 7 long, with bytes 3 and 4 zero.
  if (all.size() < at + bytes.size()) all.resize(at + bytes.size(), '\0');
  all.replace(at, bytes.size(), bytes);
  return failure;
}

// A folder opens as well, as on POSIX; the read that follows is what fails, with EISDIR.
int MemoryEnv::open_to_read(const std::string& name, int* error) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  auto node = find(name, true, error);
  if (!node) return kNoHandle;
  if (!node->readable) {
    *error = EACCES;
    return kNoHandle;
  }
  if (node->kind == FileInfo::Kind::kOther && !node->writer) {
    // A real open would block here until a writer came. The flag records that the run would have
    // hung.
    waited_on_pipe_ = true;
    *error = EINTR;  // the wait, cut short
    return kNoHandle;
  }
  return handle_for(node, true);
}

int MemoryEnv::open_plain_to_read(const std::string& name, int* error) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  auto node = find(name, true, error);
  if (!node) return kNoHandle;
  if (!node->readable) {
    *error = EACCES;
    return kNoHandle;
  }
  // Comes after the permission check, so an unreadable folder is EACCES and not kNotPlainFile. A
  // pipe is turned away without counting as a wait.
  if (node->kind != FileInfo::Kind::kRegular) {
    *error = kNotPlainFile;
    return kNoHandle;
  }
  return handle_for(node, true);
}

long MemoryEnv::read(int handle, char* bytes, std::size_t n, int* error) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  auto found = handles_.find(handle);
  if (found == handles_.end() || !found->second.reads) {
    *error = EBADF;
    return -1;
  }
  Handle& open = found->second;
  if (open.node->kind == FileInfo::Kind::kFolder) {
    *error = EISDIR;
    return -1;
  }
  const std::string& all = open.node->bytes;
  // The offset can lie past the end, after a seek or when the file was emptied meanwhile; testing
  // it first keeps the subtraction from wrapping round. With 10 bytes, offset 8 and n 4, 2 are
  // read.
  const std::size_t got = open.offset >= all.size() ? 0 : std::min(n, all.size() - open.offset);
  all.copy(bytes, got, open.offset);
  open.offset += got;
  return static_cast<long>(got);
}

FileInfo MemoryEnv::info(int handle) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  FileInfo info;
  auto found = handles_.find(handle);
  if (found == handles_.end()) {
    info.error = EBADF;
    return info;
  }
  info.kind = found->second.node->kind;
  // The whole tree is one device, so FileInfo::same_file comes down to the inode that make gave
  // out.
  info.device = 1;
  info.inode = found->second.node->inode;
  info.size = found->second.node->bytes.size();
  info.readable = found->second.reads;
  return info;
}

FileInfo MemoryEnv::info(const std::string& name, bool follow_links) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  FileInfo info;
  auto node = find(name, follow_links, &info.error);
  // The kind is still kNone here, and find has already put the reason in info.error.
  if (!node) return info;
  info.kind = node->kind;
  info.device = 1;
  info.inode = node->inode;
  info.size = node->bytes.size();
  info.readable = node->readable;
  info.writable = node->writable;
  return info;
}

// The same test as creatable, but given the folder itself, which may be reached through a link.
int MemoryEnv::can_create_in(const std::string& folder) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  int error = 0;
  auto node = find(folder, true, &error);
  if (!node) return error;
  if (node->kind != FileInfo::Kind::kFolder) return ENOTDIR;
  return node->writable && node->searchable ? 0 : EACCES;
}

int MemoryEnv::create_or_empty(const std::string& name, int* error) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  std::string resolved;
  // The last link is followed, so a link whose target is missing gets that target created.
  if (!resolve(name, true, &resolved, error)) return kNoHandle;
  auto found = nodes_.find(resolved);
  if (found != nodes_.end()) {
    Node& node = *found->second;
    if (node.kind == FileInfo::Kind::kFolder) {
      *error = EISDIR;
    } else if (!node.writable) {
      *error = EACCES;
    } else if (node.kind == FileInfo::Kind::kOther) {
      // Opening a pipe for writing counts as a wait whether or not it has a writer.
      waited_on_pipe_ = true;
      *error = EINTR;
    } else {
      // Emptied in place, so the file keeps its inode and its other handles see the change. A
      // device keeps the text it has gathered.
      if (node.kind == FileInfo::Kind::kRegular) node.bytes.clear();
      return handle_for(found->second, false, true);
    }
    return kNoHandle;
  }
  if ((*error = creatable(resolved)) != 0) return kNoHandle;
  auto node = make(FileInfo::Kind::kRegular);
  nodes_[resolved] = node;
  return handle_for(node, false, true);
}

int MemoryEnv::create_new(const std::string& name, int* error) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  std::string resolved;
  // Not following the last link makes even a link that leads nowhere count as taken, so nothing is
  // created behind it.
  if (!resolve(name, false, &resolved, error)) return kNoHandle;
  if (nodes_.count(resolved)) {
    *error = EEXIST;
    return kNoHandle;
  }
  if ((*error = creatable(resolved)) != 0) return kNoHandle;
  auto node = make(FileInfo::Kind::kRegular);
  nodes_[resolved] = node;
  return handle_for(node, false, true);
}

int MemoryEnv::replace(const std::string& name, const FileInfo& checked, int* error) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  auto node = find(name, false, error);
  if (!node) return kNoHandle;
  if (node->kind == FileInfo::Kind::kLink) {
    *error = ELOOP;
    return kNoHandle;
  }
  // A file removed and made again under the same name has a new inode, so it is refused although
  // the name matches.
  if (node->kind != FileInfo::Kind::kRegular || node->inode != checked.inode) {
    *error = EEXIST;
    return kNoHandle;
  }
  if (!node->writable) {
    *error = EACCES;
    return kNoHandle;
  }
  node->bytes.clear();
  return handle_for(node, false, true);
}

int MemoryEnv::write_all(int handle, std::string_view bytes) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  Handle* open = writer(handle);
  if (!open) return EBADF;
  const int failure = write_into(*open, bytes, open->offset);
  // Must move by the same half that write_into keeps after a failure, so that the next write goes
  // on right behind the bytes that are there.
  open->offset += failure ? bytes.size() / 2 : bytes.size();
  return failure;
}

int MemoryEnv::close(int handle) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  auto found = handles_.find(handle);
  if (found == handles_.end()) return EBADF;
  // Read before the entry is erased, which would leave found dangling.
  const bool wrote = found->second.writes;
  // A hold ends with the handle that took it; 0 stands for a file nobody holds.
  if (found->second.node->holder == handle) found->second.node->holder = 0;
  // The standard streams stay, as they do for a process that closes its
  // own: what a run writes afterwards is still seen.
  if (handle > 2) handles_.erase(found);
  // The handle is gone even when this reports a failure. Closing a handle that was not for writing
  // is not counted, so it does not shift a planned failure.
  return wrote ? step(Step::kClose) : 0;
}

bool MemoryEnv::is_terminal(int handle) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  auto found = handles_.find(handle);
  return found != handles_.end() && found->second.node->terminal;
}

int MemoryEnv::remove(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  std::string resolved;
  int error = 0;
  // Removes a link itself, not what it leads to.
  if (!resolve(name, false, &resolved, &error)) return error;
  auto found = nodes_.find(resolved);
  if (found == nodes_.end()) return ENOENT;
  if (found->second->kind == FileInfo::Kind::kFolder) return EISDIR;
  if (int failure = creatable(resolved)) return failure;
  nodes_.erase(found);
  return 0;
}

int MemoryEnv::read_folder(const std::string& name, std::vector<std::string>* names) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  std::string resolved;
  int error = 0;
  if (!resolve(name, true, &resolved, &error)) return error;
  auto folder = nodes_.find(resolved);
  if (folder == nodes_.end()) return ENOENT;
  if (folder->second->kind != FileInfo::Kind::kFolder) return ENOTDIR;
  if (!folder->second->readable) return EACCES;
  // The slash at the end keeps "/ab" out of the listing of "/a"; the root already has its own.
  const std::string prefix = resolved == "/" ? "/" : resolved + "/";
  // The map is sorted, so the paths below the folder stand together and the walk can stop at the
  // first that does not match. Names come in byte order and are added to what *names holds.
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    const std::string rest = it->first.substr(prefix.size());
    // Below "/a", "/a/b/c" leaves "b/c", which lies deeper and is skipped. The root finds itself
    // as an empty rest.
    if (!rest.empty() && rest.find('/') == std::string::npos) names->push_back(rest);
  }
  return 0;
}

int MemoryEnv::rename(const std::string& from, const std::string& to) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  // Comes before anything is touched, so a planned failure leaves both names as they were.
  if (int failure = step(Step::kRename)) return failure;
  std::string source, target;
  int error = 0;
  if (!resolve(from, false, &source, &error) || !resolve(to, false, &target, &error)) return error;
  auto found = nodes_.find(source);
  if (found == nodes_.end()) return ENOENT;
  if (int failure = creatable(source)) return failure;
  if (int failure = creatable(target)) return failure;
  auto there = nodes_.find(target);
  if (there != nodes_.end() && there->second->kind == FileInfo::Kind::kFolder) return EISDIR;
  if (source == target) return 0;
  // Its own reference keeps the node alive while it is under neither name. A file replaced at the
  // target lives on for the handles open on it.
  auto node = found->second;
  nodes_.erase(found);
  nodes_[target] = node;
  return 0;
}

FolderView MemoryEnv::folder_view() {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  FolderView view;
  view.current_folder = current_;
  // The function looks at the tree as it is when called, while current_folder is a copy made now.
  // It holds this, so the view must not outlive the environment.
  view.real_path = [this](const std::string& path, std::string* real) {
    std::lock_guard<std::recursive_mutex> lock(*mutex_);
    std::string resolved;
    int error = 0;
    // resolve accepts a missing last part but realpath does not, hence the extra lookup.
    if (!resolve(path, true, &resolved, &error) || !nodes_.count(resolved)) return false;
    *real = resolved;
    return true;
  };
  return view;
}

long MemoryEnv::read_at(int handle, char* bytes, std::size_t n, std::uint64_t offset, int* error) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  auto found = handles_.find(handle);
  if (found == handles_.end() || !found->second.reads ||
      found->second.node->kind != FileInfo::Kind::kRegular) {
    *error = found == handles_.end() || !found->second.reads ? EBADF : ESPIPE;
    return -1;
  }
  const std::string& all = found->second.node->bytes;
  if (offset >= all.size()) return 0;
  const std::size_t got = std::min<std::size_t>(n, all.size() - offset);
  all.copy(bytes, got, offset);
  return static_cast<long>(got);
}

int MemoryEnv::write_at(int handle, std::string_view bytes, std::uint64_t offset) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  Handle* open = writer(handle);
  if (!open) return EBADF;
  if (open->node->kind != FileInfo::Kind::kRegular) return ESPIPE;
  // Counts as a write like those of write_all, so a failure planned for the nth write can fall on
  // either. The handle's own offset stays.
  return write_into(*open, bytes, offset);
}

int MemoryEnv::seek(int handle, std::uint64_t offset) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  auto found = handles_.find(handle);
  if (found == handles_.end()) return EBADF;
  if (found->second.node->kind != FileInfo::Kind::kRegular) return ESPIPE;
  // Reads and writes of a handle share this one offset. It may go past the end: a read then gives
  // 0, and a write fills the gap.
  found->second.offset = offset;
  return 0;
}

std::size_t MemoryEnv::name_max(const std::string& folder) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  (void)folder;
  return kMostNameBytes;
}

int MemoryEnv::create_temporary(const std::string& folder, const std::string& prefix,
                                std::string* name, int* error) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int tries = 0; tries < 100; ++tries) {
    std::string chosen = prefix;
    // Writes the counter in base 36, lowest digit first: 37 gives "bbaaaa". A name already taken
    // costs one try, and the next count gives another.
    for (int n = ++next_temporary_, i = 0; i < 6; ++i, n /= 36) chosen += kLetters[n % 36];
    const std::string path = folder + "/" + chosen;
    std::string resolved;
    if (!resolve(path, false, &resolved, error)) return kNoHandle;
    if (nodes_.count(resolved)) continue;
    if ((*error = creatable(resolved)) != 0) return kNoHandle;
    auto node = make(FileInfo::Kind::kRegular);
    nodes_[resolved] = node;
    const int handle = handle_for(node, true, true);
    // Held from the start, so hold on another handle to the same file is false until this one is
    // closed.
    node->holder = handle;
    *name = path;
    return handle;
  }
  *error = EEXIST;
  return kNoHandle;
}

bool MemoryEnv::hold(int handle) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  auto found = handles_.find(handle);
  if (found == handles_.end()) return false;
  Node& node = *found->second.node;
  // Holding again through the same handle succeeds.
  if (node.holder != 0 && node.holder != handle) return false;
  node.holder = handle;
  return true;
}

int MemoryEnv::create_spool(const std::string& folder, int* error) {
  std::lock_guard<std::recursive_mutex> lock(*mutex_);
  std::string resolved;
  // The name serves just to check that the folder can be reached and written to. The node never
  // enters the tree, so a file of that name is not in the way, and the bytes go when the handle is
  // closed.
  if (!resolve(folder + "/.spool", false, &resolved, error)) return kNoHandle;
  if ((*error = creatable(resolved)) != 0) return kNoHandle;
  return handle_for(make(FileInfo::Kind::kRegular), true, true);
}

}  // namespace reelcalc
