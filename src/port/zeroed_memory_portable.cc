// Elsewhere (the browser among them): plain zeroed allocation.
#include <cstdlib>
#include <new>

#include "port/zeroed_memory.h"

namespace reelcalc {

void* take_zeroed_memory(std::size_t bytes) {
  void* memory = std::calloc(bytes, 1);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void give_back_zeroed_memory(void* memory, std::size_t) { std::free(memory); }

}  // namespace reelcalc
