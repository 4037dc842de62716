// A chunk's raw offset as the map stores it.
#include "map/RawOffset.h"

#include "text/HandleToHex.h"

namespace sablewren {

std::string RawOffset::Hex8() const { return SwapHex(SwapHex(DecToHex(stored_))); }

std::string SharedMapName(RawLocation location) {
  switch (location) {
    case RawLocation::MainMenu: return "mainmenu.map";
    case RawLocation::Shared: return "shared.map";
    case RawLocation::SinglePlayerShared: return "single_player_shared.map";
    case RawLocation::Internal: break;
  }
  return "";
}

}  // namespace sablewren
