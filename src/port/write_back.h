// Sending a file's bytes on to its disk early, behind PosixEnv's
// start_flush: writeback begun from the system's cache on Linux
// (write_back_linux.cc), nothing elsewhere (write_back_portable.cc).
#pragma once

namespace reelcalc {

// Starts writing the bytes of fd's file that wait in the system's cache to
// its disk, without waiting for them: a large file written at length and
// then synced whole (a rendered side) has little left to wait for at its
// fsync. A hint only: what fails shows at that fsync.
void start_write_back(int fd);

}  // namespace reelcalc
