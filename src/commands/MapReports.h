// The commands that read a map and report on it, never changing it: its bitmaps and their chunks
// (list), its health (check).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "map/BitmapChunks.h"
#include "map/MapCheck.h"
#include "map/MapLayout.h"
#include "pictures/ChunkPicture.h"

namespace sablewren {

struct ListedChunk {
  ChunkFields fields;
  ChunkPicture picture;
};

struct ListedBitmap {
  std::string name;
  FileOffset metaOffset = 0;
  std::vector<ListedChunk> chunks;
  bool reachedByName = true;  // found by its name, not a later bitmap of the same name
};

struct MapListing {
  MapLayout layout;
  std::vector<ListedBitmap> bitmaps;  // in index order, each with its own meta
};

// Every bitmap of the map file at `path`, its chunks and their pictures. MapError for a file that
// cannot be read or a map whose view cannot.
[[nodiscard]] MapListing ListMap(const std::string& path);

// The health report of the map file at `path` (CheckMap), its shared maps looked for by name in
// `sharedFolder`; with `signature`, the value its words must XOR to.
[[nodiscard]] std::vector<Finding> CheckMapFile(const std::string& path, const std::string& sharedFolder,
                                                std::optional<std::uint32_t> signature = std::nullopt);

}  // namespace sablewren
