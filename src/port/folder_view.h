// What the path rules need to know of the file system, and the system's
// own answer. The rules themselves (text/file_paths.h) work on this view,
// so that tests give them plain values.
#pragma once

#include <functional>
#include <string>

namespace reelcalc {

struct FolderView {
  std::string current_folder;  // absolute, as the system gives it
  // The real path of an absolute path (every link followed), or false when
  // the system cannot tell (say, it does not exist).
  std::function<bool(const std::string& path, std::string* real)> real_path;
};

// The file system as getcwd and realpath see it.
FolderView system_folder_view();

}  // namespace reelcalc
