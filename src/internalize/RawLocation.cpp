// Where a chunk's raw data lies, from its raw offset.
#include "RawLocation.h"

// Splits a raw offset by shift and mask; the unsigned shift leaves 0 to 3, so each result is a
// declared enumerator.
RawLocation LocationOf(std::uint32_t rawOffset) { return static_cast<RawLocation>(rawOffset >> 30); }

// The mask is 0x3FFFFFFF: 0x80001000 gives 0x1000, in shared.map.
std::int64_t SourcePosition(std::uint32_t rawOffset) { return rawOffset & (kFirstSharedRawOffset - 1); }

std::string SharedMapName(RawLocation location) {
  switch (location) {
    case RawLocation::MainMenu: return "mainmenu.map";
    case RawLocation::Shared: return "shared.map";
    case RawLocation::SinglePlayerShared: return "single_player_shared.map";
    case RawLocation::Internal: break;
  }
  return "";
}
