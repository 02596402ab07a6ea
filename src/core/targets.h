// The final totals a walk over both sides aims a plan at.
#pragma once

#include "core/time_value.h"

namespace reelcalc {

// Side A in [a_lo, a_hi] and side B in [b_lo, b_hi], or the mirror of that.
struct Targets {
  TimeValue a_lo, a_hi, b_lo, b_hi;
  bool sides_alike() const { return a_lo == b_lo && a_hi == b_hi; }
  Targets mirror() const { return {b_lo, b_hi, a_lo, a_hi}; }
};

}  // namespace reelcalc
