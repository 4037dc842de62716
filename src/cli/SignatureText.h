// How the command line tells a signature: its value as 0x and 8 hex digits, and the line that
// says a save signed the map.
#pragma once

#include <cstdint>
#include <string>

#include "map/MapState.h"

namespace sablewren {

[[nodiscard]] std::string Hex32(std::uint32_t value);

// "Signed the map: its signature is now 0x...", read from the saved map's header.
[[nodiscard]] std::string SignedLine(const MapState& state);

}  // namespace sablewren
