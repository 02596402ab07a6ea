// POSIX: stat(2).
#include "port/same_file.h"

namespace reelcalc {

// A path that stat cannot look up counts as no match, whatever the reason.
bool names_file(const std::string& path, const struct stat& known) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && st.st_dev == known.st_dev && st.st_ino == known.st_ino;
}

}  // namespace reelcalc
