// The memory of the fast search for lists the tables of reachable totals
// cannot cover: negative times, or a MaxTime of years.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/time_value.h"

namespace reelcalc {

// Remembers, for lists the bit-set tables cannot cover, whether songs j..1
// can still bring a running total into the window. The table grows as states
// come in, up to a fixed size; once that is half full it takes no more
// entries, and the search falls back to bounds for the states it has not
// seen.
class FinishMemo {
 public:
  enum Answer { kUnknown, kNo, kYes };

  // max_slots: a power of two.
  explicit FinishMemo(std::size_t max_slots)
      : max_slots_(max_slots), slots_(std::min<std::size_t>(max_slots, 1024)) {}

  Answer find(int j, TimeValue RunTime) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = slot_of(j, RunTime, mask);; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.answer == kUnknown) return kUnknown;
      if (slot.j == j && slot.RunTime == RunTime) return slot.answer;
    }
  }

  bool full() const { return used_ >= max_slots_ / 2; }

  // Records an answer for a state find() did not know; ignored when full.
  void insert(int j, TimeValue RunTime, bool can_finish) {
    if (full()) return;
    if (used_ >= slots_.size() / 2) grow();
    store({RunTime, j, can_finish ? kYes : kNo});
    ++used_;
  }

 private:
  struct Slot {
    TimeValue RunTime = 0;
    int j = 0;
    Answer answer = kUnknown;
  };

  static std::size_t slot_of(int j, TimeValue RunTime, std::size_t mask) {
    std::uint64_t h =
        (static_cast<std::uint64_t>(RunTime) ^ (static_cast<std::uint64_t>(j) << 56)) *
        0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 32) & mask;
  }

  void store(const Slot& slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slot_of(slot.j, slot.RunTime, mask);
    while (slots_[i].answer != kUnknown) i = (i + 1) & mask;
    slots_[i] = slot;
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.answer != kUnknown) store(slot);
    }
  }

  std::size_t max_slots_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace reelcalc
