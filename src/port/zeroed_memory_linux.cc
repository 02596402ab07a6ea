// Linux: anonymous mappings come zeroed, and may be backed by huge pages.
#include <sys/mman.h>

#include <new>

#include "port/zeroed_memory.h"

namespace reelcalc {

void* take_zeroed_memory(std::size_t bytes) {
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  ::madvise(memory, bytes, MADV_HUGEPAGE);
#endif
  return memory;
}

void give_back_zeroed_memory(void* memory, std::size_t bytes) { ::munmap(memory, bytes); }

}  // namespace reelcalc
