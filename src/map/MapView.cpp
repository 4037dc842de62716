// Everything OpenMap and GetTags derive from a map image.
#include "MapView.h"

#include <utility>

MapView ReadMapView(const ByteImage& mapBytes) {
  MapView view{ReadMapLayout(mapBytes), {}};
  view.tags = ReadTagTable(mapBytes, view.layout);
  return view;
}

void ShowMapView(MapState& state, WindowOperations& window, MapView view) {
  OpenMap(state, window, view.layout);
  GetTags(state, window, std::move(view.tags));
}

void RefreshMapView(MapState& state, WindowOperations& window) {
  ShowMapView(state, window, ReadMapView(state.mapBytes));
}
