// Number to hexadecimal text, and the byte-order swap of 4-byte hex text.
// Numbers reach the map as SwapHex(DecToHex(n)) and offsets are shown as SwapHex(SwapHex(DecToHex(n))).
#pragma once

#include <string>
#include <string_view>

namespace sablewren {

// Upper-case hexadecimal digits of a whole number of 0 or more, without leading zeros ("0" for 0).
// Throws std::invalid_argument for a negative, fractional or non-finite number, which no caller passes.
[[nodiscard]] std::string DecToHex(double number);

// The text made 8 characters long: leading zeros in front of a shorter one, the last 8 of a longer one.
[[nodiscard]] std::string WidenTo8(std::string_view text);

// The text widened to 8 characters (leading zeros, or its last 8 characters) with its four
// 2-character pairs in reverse order.
[[nodiscard]] std::string SwapHex(std::string_view text);

}  // namespace sablewren
