// The one record of state: the map image and the file it was read from, the shared image of the
// command at work, the header and index values, the tag table, and the values of the current
// selection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file/ByteImage.h"
#include "file/FileStamp.h"
#include "map/MapLayout.h"
#include "map/TagTable.h"

namespace sablewren {

// Offsets, sizes and counts are whole numbers far below 2^53, held as 64-bit integers.
struct MapState {
  ByteImage mapBytes;       // the whole map file; index i is file offset i
  ByteImage sharedBytes;    // the chunk's bytes of the shared map while a command copies them; empty between commands
  std::string sharedName;   // "mainmenu.map", "shared.map" or "single_player_shared.map"
  std::string mapPath;      // the file mapBytes was read from and is saved over
  FileStamp mapStamp;       // that file as it was read or last saved: a save refuses any other
  MapLayout layout;         // the header and index values
  TagTable tags;            // the tag table
  std::size_t bitmapEntry = 0;               // the tag index entry of the bitmap chosen in List1
  std::int64_t bitmapMeta = 0;               // its meta's file offset
  std::int64_t chunkCount = 0;               // its chunk count
};

}  // namespace sablewren
