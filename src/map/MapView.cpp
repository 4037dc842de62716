// Everything the map's views derive from a map image, and a map file read with its view.
#include "map/MapView.h"

#include <optional>
#include <utility>


namespace sablewren {

MapView ReadMapView(const ByteImage& mapBytes) {
  MapView view{ReadMapLayout(mapBytes), {}};
  view.tags = ReadTagTable(mapBytes, view.layout);
  return view;
}

void StoreMapView(MapState& state, MapView view) {
  state.layout = std::move(view.layout);
  state.tags = std::move(view.tags);
}

void ReadMapViewAgain(MapState& state) { StoreMapView(state, ReadMapView(state.mapBytes())); }

OpenedMap ReadMapFile(const std::string& path, std::optional<std::chrono::milliseconds> lockWait) {
  OpenedMap opened{MapFile::Open(path, lockWait), {}};
  opened.view = ReadMapView(opened.file.image());
  return opened;
}

void TakeMap(MapState& state, OpenedMap opened) {
  state.map = std::move(opened.file);
  StoreMapView(state, std::move(opened.view));
}

}  // namespace sablewren
