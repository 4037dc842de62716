// Everything OpenMap and GetTags derive from a map image, read and checked before either of them
// changes the state or the window, so that a damaged map leaves the open one as it was.
#pragma once

#include "ByteImage.h"
#include "MapLayout.h"
#include "MapState.h"
#include "TagTable.h"
#include "WindowOperations.h"

struct MapView {
  MapLayout layout;
  TagTable tags;
};

[[nodiscard]] MapView ReadMapView(const ByteImage& mapBytes);

// OpenMap, then GetTags, with a view read from state.mapBytes.
void ShowMapView(MapState& state, WindowOperations& window, MapView view);

// Reads the view of state.mapBytes and shows it: the map's values derived afresh.
void RefreshMapView(MapState& state, WindowOperations& window);
