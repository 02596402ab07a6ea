#include "text/file_paths.h"

#include <cstddef>
#include <vector>

namespace reelcalc {
namespace {

std::vector<std::string> names_of(std::string_view path) {
  std::vector<std::string> names;
  // Once the last name is taken, begin is size + 1, which ends the loop; empty names from doubled
  // or trailing slashes are dropped.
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

// path as an absolute path, each ".." leaving the folder before it: with
// `real`, the folder that part really is (the system's view), else the
// folder its names alone name.
std::string absolute_by(std::string_view path, const FolderView& view, bool real) {
  std::string whole(path);
  if (whole.empty() || whole[0] != '/') whole = view.current_folder + "/" + whole;
  std::vector<std::string> names;
  for (std::string& name : names_of(whole)) {
    if (name != "..") {
      names.push_back(std::move(name));
      continue;
    }
    std::string resolved;
    if (real && view.real_path && view.real_path("/" + joined(names), &resolved)) {
      names = names_of(resolved);
    }
    if (!names.empty()) names.pop_back();
  }
  return "/" + joined(names);
}

}  // namespace

std::string folder_of_path(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  while (slash > 0 && path[slash - 1] == '/') --slash;
  // Only slashes stand before the last name, so the folder is the root.
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string name_of_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool is_hidden_name(std::string_view name) { return !name.empty() && name[0] == '.'; }

std::string path_without_extension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) ||
      dot == (slash == std::string_view::npos ? 0 : slash + 1))
    return std::string(path);
  return std::string(path.substr(0, dot));
}

std::string real_place(std::string_view path, const FolderView& view) {
  const std::string folder = absolute_path(folder_of_path(path), view);
  std::string real;
  if (!view.real_path(folder, &real)) real = folder;
  if (real.empty() || real.back() != '/') real += '/';
  return real + name_of_path(path);
}

std::string absolute_path(std::string_view path, const FolderView& view) {
  return absolute_by(path, view, true);
}

// path as an absolute path with each "name/.." dropped by its names alone,
// as a reader of the path would take it.
std::string lexical_absolute_path(std::string_view path, const FolderView& view) {
  return absolute_by(path, view, false);
}

std::string path_from_folder(std::string_view folder, std::string_view path,
                             const FolderView& view) {
  std::string from = absolute_path(folder, view);
  std::string real;
  if (view.real_path && view.real_path(from, &real)) from = real;
  // The system climbs ".." from the real folder, so the steps are counted on its real names.
  const std::vector<std::string> from_names = names_of(from);
  // The path as named, and as its folder really is: of the two, the one
  // that climbs less, so that a file inside the folder is named from there.
  const std::string named = absolute_path(path, view);
  std::vector<std::vector<std::string>> choices = {names_of(named)};
  std::string real_folder;
  if (view.real_path && view.real_path(folder_of_path(named), &real_folder)) {
    choices.push_back(names_of(real_folder + "/" + named.substr(named.rfind('/') + 1)));
    // "link/sub/../a.flac" as "link/a.flac", where that is the same folder.
    const std::string lexical = lexical_absolute_path(path, view);
    std::string real_lexical;
    // Dropping "name/.." by name can lead elsewhere when the name is a link, so this spelling
    // counts only if both folders are really the same.
    if (lexical != named && view.real_path(folder_of_path(lexical), &real_lexical) &&
        real_lexical == real_folder) {
      choices.push_back(names_of(lexical));
    }
  }
  std::string best;
  std::size_t fewest_ups = 0;
  for (const std::vector<std::string>& to_names : choices) {
    std::size_t same = 0;
    while (same < from_names.size() && same < to_names.size() &&
           from_names[same] == to_names[same]) {
      ++same;
    }
    // Each name of the folder beyond the shared start costs one "../": from /m/lists to
    // /m/audio/a.flac gives "../audio/a.flac".
    const std::size_t ups = from_names.size() - same;
    // An equal count does not replace the earlier choice. best is empty only before the first one,
    // as a finished path is at least ".".
    if (!best.empty() && ups >= fewest_ups) continue;
    std::string relative;
    for (std::size_t i = 0; i < ups; ++i) relative += "../";
    relative += joined(to_names, same);
    if (relative.empty()) relative = ".";
    // A target that is a parent of the folder leaves only "../" steps, whose last slash goes.
    if (relative.back() == '/') relative.pop_back();
    best = relative;
    fewest_ups = ups;
  }
  return best;
}

}  // namespace reelcalc
