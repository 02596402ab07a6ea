// POSIX: getcwd and realpath.
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "port/folder_view.h"

namespace reelcalc {

FolderView system_folder_view() {
  FolderView view;
  std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
  // A current folder that is gone leaves only absolute paths to go by.
  view.current_folder = current ? current.get() : "/";
  view.real_path = [](const std::string& path, std::string* real) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (resolved) *real = resolved.get();
    return resolved != nullptr;
  };
  return view;
}

}  // namespace reelcalc
