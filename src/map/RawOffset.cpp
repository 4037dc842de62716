// A chunk's raw offset as the map stores it.
#include "map/RawOffset.h"

#include <cstdio>

namespace sablewren {

std::string RawOffset::Hex8() const {
  // SwapHex(SwapHex(DecToHex(stored_))): the digits padded to 8, most significant first.
  char digits[9];
  // A 32-bit value prints as at most 8 digits, so with the terminating null it exactly fills the 9
  // bytes.
  std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(stored_));
  return digits;
}

std::string SharedMapName(RawLocation location) {
  switch (location) {
    case RawLocation::MainMenu: return "mainmenu.map";
    case RawLocation::Shared: return "shared.map";
    case RawLocation::SinglePlayerShared: return "single_player_shared.map";
    case RawLocation::Internal: break;
  }
  return "";
}

std::optional<std::uint32_t> SharedMapType(RawLocation location) {
  if (location == RawLocation::Internal) return std::nullopt;
  // Header types run one above the enum's values: Shared is 2 and gives 3. SharedLocationOf takes
  // the same one off again.
  return static_cast<std::uint32_t>(location) + 1;
}

RawLocation SharedLocationOf(MapKind kind, std::uint32_t mapType) {
  const std::uint32_t first = kind == MapKind::Pc ? 3 : 2;
  // Checked before the cast, so mapType - 1 is always a named location: 4 gives 3,
  // SinglePlayerShared.
  if (mapType < first || mapType > 4) return RawLocation::Internal;
  return static_cast<RawLocation>(mapType - 1);
}

}  // namespace sablewren
