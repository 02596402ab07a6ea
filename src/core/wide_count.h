// The exact number of two-sided plans: a wide unsigned integer, since a
// list of 99 songs may have about 3^99 / 2 of them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace reelcalc {

// A non-negative integer below 2^256, with the few operations the count
// needs. 3^99 is below 2^157, so no count comes near the top.
class WideCount {
 public:
  WideCount() = default;
  explicit WideCount(std::uint64_t value) { limbs_[0] = value; }

  // The decimal digits, without sign or leading zeros ("0" for zero).
  std::string decimal() const;

  // *this = *this * factor + addend. Wraps past 2^256.
  void multiply_add(std::uint64_t factor, std::uint64_t addend);
  // *this += other. Wraps past 2^256.
  void add(const WideCount& other);
  // *this -= other, for other <= *this.
  void subtract(const WideCount& other);
  // The remainder of *this divided by divisor, divisor > 0.
  std::uint64_t remainder(std::uint64_t divisor) const;
  // *this /= divisor, divisor > 0; returns the remainder.
  std::uint64_t divide(std::uint64_t divisor);

  bool is_zero() const;
  bool operator<(const WideCount& other) const;

 private:
  static constexpr int kLimbs = 4;
  std::array<std::uint64_t, kLimbs> limbs_{};  // least significant first
};

}  // namespace reelcalc
