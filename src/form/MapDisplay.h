// The map as the window shows it: OpenMap (the selection controls disabled, the map named in the
// caption) and GetTags (List1 filled with the bitmaps' names), from the values the state holds.
#pragma once

#include <string>

#include "map/MapState.h"
#include "map/MapView.h"
#include "form/WindowOperations.h"

namespace sablewren {

// Disables Combo1, Command2, Option1 and Option2 and names the map in the caption.
void OpenMap(const MapState& state, WindowOperations& window);

// Clears List1 and adds the name of every tag of class "bitm".
void GetTags(const MapState& state, WindowOperations& window);

// The view kept in the state, then OpenMap and GetTags.
void ShowMapView(MapState& state, WindowOperations& window, MapView view);

// The view of state.mapBytes() read afresh and kept in the state (ReadMapViewAgain), then shown.
void RefreshMapView(MapState& state, WindowOperations& window);

// "Sablewren - <map name> - Kestrune"
[[nodiscard]] std::string MapCaption(const std::string& mapName);

// Disables Combo1, Command2, Option1 and Option2, in that order.
void DisableSelection(WindowOperations& window);

}  // namespace sablewren
