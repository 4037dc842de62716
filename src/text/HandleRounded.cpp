// Rounding to decimal places and to a multiple.
// Whole-number steps round half to even and must stay inside the signed 32-bit range.
#include "text/HandleRounded.h"

#include <cmath>
#include <limits>
#include <string>

namespace sablewren {

namespace {

constexpr double kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr double kInt32Max = std::numeric_limits<std::int32_t>::max();

std::string DescribeNumber(double number) {
  if (std::isnan(number)) return "NaN";
  if (number == std::floor(number) && std::fabs(number) < 1e18) {
    return std::to_string(static_cast<long long>(number));
  }
  return std::to_string(number);
}

// Nearest whole number, a tie going to the even one, required to fit in 32 bits.
std::int32_t WholeInt32(double x) {
  const double whole = std::nearbyint(x);
  if (!(whole >= kInt32Min && whole <= kInt32Max)) {
    throw RoundingError(6, whole, "lies outside the signed 32-bit range");
  }
  return static_cast<std::int32_t>(whole);
}

double PowerOfTen(std::int32_t exponent) { return std::pow(10.0, exponent); }

}  // namespace

RoundingError::RoundingError(int code, double number, const char* reason)
    : std::runtime_error("Error " + std::to_string(code) + (code == 5 ? " (invalid argument): " : " (overflow): ") +
                         DescribeNumber(number) + " " + reason),
      code_(code),
      number_(number) {}

double RoundDigits(double value, std::int32_t digits, std::int32_t mode) {
  // Half a unit of the last kept place; dividing keeps it exact (0.5) for digits 0.
  const double bias = digits >= -1 ? 5.0 / PowerOfTen(digits + 1) : 5.0 * PowerOfTen(-digits - 1);
  const double x = mode == 1 ? value + bias : mode == 2 ? value - bias : value;

  if (digits >= 0) {
    if (digits == 0) return std::nearbyint(x);
    const double scale = PowerOfTen(digits);
    const double scaled = x * scale;
    // Past double precision there is no decimal place left to round at.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 0x1p52) return x;
    return std::nearbyint(scaled) / scale;
  }

  if (digits <= -10) throw RoundingError(6, PowerOfTen(-digits), "lies outside the signed 32-bit range");
  std::int32_t p = 1;
  for (std::int32_t i = 0; i < -digits; ++i) p *= 10;
  const std::int32_t whole = WholeInt32(x);
  return static_cast<double>((whole / p) * p);  // the quotient is cut toward zero
}

double RoundToMultiple(double value, std::int32_t multiple, std::int32_t mode) {
  if (multiple < 2) throw RoundingError(5, multiple, "is not a multiple of 2 or more");
  const double v = RoundDigits(value, 0, mode);
  const std::int32_t r = WholeInt32(v) % multiple;  // has the sign of v
  if (r == 0) return v;
  const double up = r > 0 ? v + multiple - r : v - r;
  const double down = r > 0 ? v - r : v - multiple - r;
  if (mode == 1) return up;
  if (mode == 2) return down;
  return std::fabs(up - v) < std::fabs(down - v) ? up : down;
}

}  // namespace sablewren
