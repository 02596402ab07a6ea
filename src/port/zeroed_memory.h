// Where the planning core's large tables get their memory: huge pages on
// Linux (zeroed_memory_linux.cc), plain memory elsewhere
// (zeroed_memory_portable.cc).
#pragma once

#include <cstddef>

namespace reelcalc {

// `bytes` of zeroed memory for a large table, straight from the system and
// in huge pages where it can: such tables are tens of megabytes touched once
// each, and small pages would spend much of the time on page faults.
// Throws std::bad_alloc when the system has no room.
void* take_zeroed_memory(std::size_t bytes);
// Gives back what take_zeroed_memory(bytes) returned.
void give_back_zeroed_memory(void* memory, std::size_t bytes);

}  // namespace reelcalc
