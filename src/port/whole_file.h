// Files that appear whole or not at all: written under a temporary name
// beside their own, and renamed to it only once every byte is written and
// the file closed. A full disk, a file past the size limit or a failed
// close leaves the old file as it was and no temporary file behind.
#pragma once

#include <string>
#include <string_view>

#include "port/env.h"

namespace reelcalc {

// Writes `bytes` to a new file in the folder of `name`, under a hidden name
// of its own that is free (never through a link), with the owner and
// permissions of the file `name` where there is one; *temporary is its name.
// 0, or the errno of the failure, the temporary file removed again (and
// *temporary empty where none could be created).
int write_temporary(Env& env, const std::string& name, std::string_view bytes,
                    std::string* temporary);

// write_temporary, then the temporary file renamed to `name`; 0, or the
// errno of the failure, `name` as it was and the temporary file removed.
int write_whole_file(Env& env, const std::string& name, std::string_view bytes);

}  // namespace reelcalc
