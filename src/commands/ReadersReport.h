// Which maps read a shared map's chunks (list --readers): for each chunk of its own, the chunks of
// the folder's maps that point at its bytes, and the reads of its bytes that no chunk of its own
// covers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "commands/SharedReaders.h"
#include "map/MapLayout.h"

namespace sablewren {

struct ReadOwnChunk {
  std::string bitmap;
  std::int64_t number = 0;
  RawOffset rawOffset;
  std::int64_t size = 0;
  std::vector<const ChunkRead*> readers;  // into the SharedReaders the listing was made from
};

struct ReadersListing {
  MapLayout layout;
  std::vector<ReadOwnChunk> chunks;         // its own chunks, in index order then chunk order (none: no shared map)
  std::vector<const ChunkRead*> elsewhere;  // reads of its bytes that no chunk of its own covers
};

// The listing of the map at `path`, its readers those `readersOf` gives for its layout (the maps of
// its folder, or of the one named), asked only where it is a shared map. MapError when the map
// cannot be read.
[[nodiscard]] ReadersListing ListReaders(const std::string& path,
                                         const std::function<const SharedReaders&(const MapLayout&)>& readersOf);

}  // namespace sablewren
