// Everything the map's views derive from a map image, read and checked before anything changes
// the state or the window, so that a damaged map leaves the open one as it was; and a map file
// read whole with its view.
#pragma once

#include <string>

#include "file/ByteImage.h"
#include "file/FileStamp.h"
#include "map/MapLayout.h"
#include "map/MapState.h"
#include "map/TagTable.h"

namespace sablewren {

struct MapView {
  MapLayout layout;
  TagTable tags;
};

[[nodiscard]] MapView ReadMapView(const ByteImage& mapBytes);

// Keeps the view's values in the state: the header and index values and the tag table.
void StoreMapView(MapState& state, MapView view);

// A map file with the stamp of the file read and its view: its image reads the rest of the file
// only as it is needed.
struct OpenedMap {
  ByteImage bytes;
  FileStamp stamp;
  MapView view;
};
[[nodiscard]] OpenedMap ReadMapFile(const std::string& path);

// The opened map becomes the state's map: its image, the file it came from, and its view.
void TakeMap(MapState& state, const std::string& path, OpenedMap opened);

}  // namespace sablewren
