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
#include "map/RawReferences.h"
#include "map/TagTable.h"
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

struct RawListing {
  MapLayout layout;
  TagTable tags;
  std::vector<RawReference> references;
  std::array<SharedUse, 4> shared{};  // by RawLocation
  // The sbsp and ltmp entries without a meta that no structure BSP block holds: their raw
  // references are not known (BspEntriesWithoutMeta).
  std::vector<std::size_t> bspsWithoutMeta;
  // Nothing but sounds, or nothing at all, is read from a shared map, and every raw reference is known.
  bool standsAloneButSounds = false;
  bool standsAlone = false;
};

// What is said of a map whose BSP entries `withoutMeta` have raw references nobody knows of,
// where it would otherwise be said to stand alone: "rawsample does not stand alone: where the raw references of
// the sbsp tag X lie is not known (no structure BSP block in the map holds its meta)."
[[nodiscard]] std::string BspsWithoutMetaStanding(const std::string& mapName, const TagTable& tags,
                                                  const std::vector<std::size_t>& withoutMeta);

// Every raw reference of the map file at `path` (ReadRawReferences: MapError, naming the tag and
// the field, for one that cannot be followed) and what it reads from each shared map.
[[nodiscard]] RawListing ListRaw(const std::string& path);

// The health report of the map file at `path` (CheckMap), its shared maps looked for by name in
// `sharedFolder`; with `signature`, the value its words must XOR to.
[[nodiscard]] std::vector<Finding> CheckMapFile(const std::string& path, const std::string& sharedFolder,
                                                std::optional<std::uint32_t> signature = std::nullopt);

}  // namespace sablewren
