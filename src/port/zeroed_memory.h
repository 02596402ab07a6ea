// The platform layer, below the planning core: the little that differs by
// system, one file per platform.
//
// What differs by platform under the planning core: where its large tables
// get their memory. One file per platform implements this header.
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
