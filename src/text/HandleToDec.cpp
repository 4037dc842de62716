// Hexadecimal text to number.
// Digits are weighed from the last character to the first.
#include "text/HandleToDec.h"

namespace sablewren {

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

double HexToDec(std::string_view text) {
  double result = 0;
  double weight = 1;
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    const int digit = DigitValue(*it);
    if (digit < 0) return 0;
    result += digit * weight;
    weight *= 16;
  }
  return result;
}

}  // namespace sablewren
