// Pictures written from a map's chunks, never a map changed: one chunk's picture as a PNG or a
// DDS file, or every chunk's as PNG files in a folder, named by the one rule (ChunkFileNames).
// The data is read from where it lies: the map, or the shared map its raw offset names (only the
// chunk's range).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "commands/InternalizeChunk.h"
#include "commands/OrderedWork.h"
#include "map/MapView.h"

namespace sablewren {

// The chunk's picture written to `output`: a PNG of mipmap level `pngLevel`, or without one a DDS
// of every level as stored; whole or not at all, a file that exists replaced only with `force`,
// never over a file the command reads (the map or one of its shared maps, through any links).
// MapError otherwise, nothing written.
void ExtractPicture(const OpenedMap& map, const std::string& mapPath, const ChunkRef& chunk, const std::string& sharedFolder,
                    const std::string& output, std::optional<int> pngLevel, bool force);

struct ExtractAllSettings {
  std::string folder;        // made if missing
  std::string sharedFolder;
  bool force = false;        // replace files that exist
  unsigned workers = 0;      // threads that decode and write (0: one a core)
  ThreadStart threads;
};

// What became of one chunk of a folder's extract: "Wrote FILE", or why it was not written.
struct ExtractedChunk {
  bool written = false;
  std::string line;
};

struct ExtractCount {
  int written = 0;
  int refused = 0;
};

// Every chunk of every bitmap as a PNG in the folder, in the map's order: decoded and written
// under a temporary name on the workers, then given its name in order. A chunk that cannot be
// written is told and the others are still written. Each chunk's line is told to `told` in order,
// a few at a time once the files named meanwhile are on the disk.
ExtractCount ExtractAll(const OpenedMap& map, const std::string& mapPath, const ExtractAllSettings& settings,
                        const std::function<void(const ExtractedChunk&)>& told);

}  // namespace sablewren
