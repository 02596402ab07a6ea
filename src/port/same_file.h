// Whether a name leads to a file already known by its identity: the report
// and playlist guards ask it before anything is created.
#pragma once

#include <sys/stat.h>

#include <string>

namespace reelcalc {

// True when path names the file that `known` describes (same device and
// inode, every link followed).
bool names_file(const std::string& path, const struct stat& known);

}  // namespace reelcalc
