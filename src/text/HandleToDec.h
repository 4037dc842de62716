// Hexadecimal text to number.
// Every number the map stores passes through here on its way into the program.
#pragma once

#include <string_view>

namespace sablewren {

// The value of a hexadecimal text ("0"-"9", "A"-"F", "a"-"f"); the empty text gives 0,
// and a text holding any other character gives 0 as a whole.
[[nodiscard]] double HexToDec(std::string_view text);

}  // namespace sablewren
