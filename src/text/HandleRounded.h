// Rounding to decimal places and to a multiple, with the modes up (1), down (2) and nearest (any other).
// The internalize command brings a raw size up to whole blocks of 512 bytes with it.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace sablewren {

// Error 5 (invalid argument) or 6 (overflow) of the rounding functions.
class RoundingError : public std::runtime_error {
 public:
  RoundingError(int code, double number, const char* reason);
  [[nodiscard]] int code() const noexcept { return code_; }
  // The number the error is about: the multiple for error 5, the whole number out of range for 6.
  [[nodiscard]] double number() const noexcept { return number_; }

 private:
  int code_;
  double number_;
};

// Value rounded to `digits` decimal places (tens, hundreds for -1, -2), round half to even after
// the mode's half-unit bias. Throws RoundingError 6 when a whole number leaves the 32-bit range.
[[nodiscard]] double RoundDigits(double value, std::int32_t digits, std::int32_t mode);

// Value brought to a multiple of `multiple` (2 or more, else RoundingError 5): the one above for
// mode 1, below for mode 2, the nearer (the lower when tied) for any other mode.
[[nodiscard]] double RoundToMultiple(double value, std::int32_t multiple, std::int32_t mode);

}  // namespace sablewren
