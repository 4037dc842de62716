// Number to hexadecimal text, and the byte-order swap of 4-byte hex text.
// DecToHex divides by 16 in floating point, as the map's numbers are doubles holding whole values.
#include "text/HandleToHex.h"

#include <cmath>
#include <stdexcept>

namespace sablewren {

std::string DecToHex(double number) {
  // A negative number would never reach 0 (floor(-1 / 16) is -1 again).
  if (!std::isfinite(number) || number < 0 || number != std::floor(number)) {
    throw std::invalid_argument("DecToHex needs a whole number of 0 or more");
  }
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  while (number != 0) {
    const double quotient = std::floor(number / 16);
    const double remainder = number - 16 * quotient;
    text.insert(text.begin(), kDigits[static_cast<int>(remainder)]);
    number = quotient;
  }
  return text.empty() ? "0" : text;
}

std::string WidenTo8(std::string_view text) {
  return text.size() >= 8 ? std::string(text.substr(text.size() - 8))
                          : std::string(8 - text.size(), '0') + std::string(text);
}

std::string SwapHex(std::string_view text) {
  const std::string wide = WidenTo8(text);
  return wide.substr(6, 2) + wide.substr(4, 2) + wide.substr(2, 2) + wide.substr(0, 2);
}

}  // namespace sablewren
