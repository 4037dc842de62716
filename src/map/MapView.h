// Everything the map's views derive from a map image, read and checked before anything changes
// the state or the window, so that a damaged map leaves the open one as it was; and a map file
// read whole with its view.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "file/ByteImage.h"
#include "map/MapFile.h"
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

// The view of state.mapBytes() read afresh and kept in the state.
void ReadMapViewAgain(MapState& state);

// A map file opened with its view: its image reads the rest of the file only as it is needed.
// With `lockWait`, the file's lock is held from before the first read (see MapFile::Open).
struct OpenedMap {
  MapFile file;
  MapView view;
};
[[nodiscard]] OpenedMap ReadMapFile(const std::string& path,
                                    std::optional<std::chrono::milliseconds> lockWait = std::nullopt);

// The opened map becomes the state's map: the file with its image, and its view.
void TakeMap(MapState& state, OpenedMap opened);

}  // namespace sablewren
