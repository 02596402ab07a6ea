#include <fcntl.h>

#include "port/write_back.h"

namespace reelcalc {

void start_write_back(int fd) {
  // From the start to the end, whatever is dirty and not yet on its way.
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

}  // namespace reelcalc
