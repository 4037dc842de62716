// Everything the map's views derive from a map image, and a map file read with its view.
#include "map/MapView.h"

#include <optional>
#include <utility>

#include "map/FileAccess.h"
#include "file/FileSource.h"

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

OpenedMap ReadMapFile(const std::string& path) {
  OpenedMap opened;
  std::shared_ptr<const FileSource> source = FileSource::Open(path);
  opened.stamp = source->stamp();
  opened.bytes = ByteImage::OfFile(std::move(source), static_cast<std::size_t>(opened.stamp.size));
  opened.view = ReadMapView(opened.bytes);
  return opened;
}

void TakeMap(MapState& state, const std::string& path, OpenedMap opened) {
  state.mapBytes = std::move(opened.bytes);
  state.mapPath = path;
  state.mapStamp = opened.stamp;
  StoreMapView(state, std::move(opened.view));
}

}  // namespace sablewren
