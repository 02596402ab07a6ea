#include "text/file_paths.h"

#include <cstddef>
#include <vector>

namespace reelcalc {
namespace {

std::vector<std::string> names_of(std::string_view path) {
  std::vector<std::string> names;
  for (std::size_t begin = 0; begin <= path.size();) {
    std::size_t end = path.find('/', begin);
    if (end == std::string_view::npos) end = path.size();
    std::string_view name = path.substr(begin, end - begin);
    if (!name.empty() && name != ".") names.emplace_back(name);
    begin = end + 1;
  }
  return names;
}

std::string joined(const std::vector<std::string>& names, std::size_t from = 0) {
  std::string path;
  for (std::size_t i = from; i < names.size(); ++i) {
    if (!path.empty()) path += '/';
    path += names[i];
  }
  return path;
}

}  // namespace

std::string folder_of_path(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  while (slash > 0 && path[slash - 1] == '/') --slash;
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string absolute_path(std::string_view path, const FolderView& view) {
  std::string whole(path);
  if (whole.empty() || whole[0] != '/') whole = view.current_folder + "/" + whole;
  std::vector<std::string> names;
  for (std::string& name : names_of(whole)) {
    if (name != "..") {
      names.push_back(std::move(name));
      continue;
    }
    std::string real;
    if (view.real_path && view.real_path("/" + joined(names), &real)) names = names_of(real);
    if (!names.empty()) names.pop_back();
  }
  return "/" + joined(names);
}

std::string path_from_folder(std::string_view folder, std::string_view path,
                             const FolderView& view) {
  std::string from = absolute_path(folder, view);
  std::string real;
  if (view.real_path && view.real_path(from, &real)) from = real;
  const std::vector<std::string> from_names = names_of(from);
  const std::vector<std::string> to_names = names_of(absolute_path(path, view));
  std::size_t same = 0;
  while (same < from_names.size() && same < to_names.size() &&
         from_names[same] == to_names[same]) {
    ++same;
  }
  std::string relative;
  for (std::size_t i = same; i < from_names.size(); ++i) relative += "../";
  relative += joined(to_names, same);
  if (relative.empty()) return ".";
  if (relative.back() == '/') relative.pop_back();
  return relative;
}

}  // namespace reelcalc
