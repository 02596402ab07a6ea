/*
 * Writes a file's new bytes under a temporary name in the same folder, then renames it over the
 * old one, so that the old contents stand until the new are written and closed. A failure on the
 * way removes the temporary file and returns the error.
 */
#include "port/whole_file.h"

#include <cerrno>

namespace reelcalc {
namespace {

// The most bytes of the name a temporary name keeps, so that it stays
// within the system's 255 for a name of any length.
constexpr std::size_t kKeptNameBytes = 200;
constexpr int kMostTries = 100;

}  // namespace

int write_temporary(Env& env, const std::string& name, std::string_view bytes,
                    std::string* temporary) {
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
  int error = EEXIST;
  int handle = Env::kNoHandle;
  // Only EEXIST leads to another try. "out/a.txt" gives "out/.a.txt.1~", then "out/.a.txt.2~".
  for (int k = 1; k <= kMostTries && handle == Env::kNoHandle && error == EEXIST; ++k) {
    *temporary = folder + "." + leaf.substr(0, kKeptNameBytes) + "." + std::to_string(k) + "~";
    handle = env.create_new(*temporary, &error);
  }
  if (handle == Env::kNoHandle) {
    temporary->clear();
    return error;
  }
  int failure = env.keep_permissions(handle, name);
  if (failure == 0) failure = env.write_all(handle, bytes);
  const int closed = env.close(handle);
  // The close can fail too, but the first error is the one reported.
  if (failure == 0) failure = closed;
  if (failure != 0) env.remove(*temporary);
  return failure;
}

int write_whole_file(Env& env, const std::string& name, std::string_view bytes) {
  std::string temporary;
  if (int failure = write_temporary(env, name, bytes, &temporary)) return failure;
  if (int failure = env.rename(temporary, name)) {
    env.remove(temporary);
    return failure;
  }
  return 0;
}

}  // namespace reelcalc
