// The one record of state: the open map file (its image, path and stamp), the shared image of the
// command at work, the header and index values, the tag table, and the values of the current
// selection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file/ByteImage.h"
#include "file/FileStamp.h"
#include "map/MapFile.h"
#include "map/MapLayout.h"
#include "map/TagTable.h"

namespace sablewren {

// Offsets, sizes and counts are whole numbers far below 2^53, held as 64-bit integers.
struct MapState {
  MapFile map;              // the open map file: its path, its image, its stamp
  ByteImage sharedBytes;    // the chunk's bytes of the shared map while a command copies them; empty between commands
  std::string sharedName;   // "mainmenu.map", "shared.map" or "single_player_shared.map"
  MapLayout layout;         // the header and index values
  TagTable tags;            // the tag table
  std::size_t bitmapEntry = 0;               // the tag index entry of the bitmap chosen in List1
  FileOffset bitmapMeta = 0;                 // its meta's file offset
  std::int64_t chunkCount = 0;               // its chunk count

  // The names the window's procedures know them by.
  [[nodiscard]] ByteImage& mapBytes() { return map.image(); }  // the whole map file; index i is file offset i
  [[nodiscard]] const ByteImage& mapBytes() const { return map.image(); }
  [[nodiscard]] const std::string& mapPath() const { return map.path(); }    // read from and saved over
  [[nodiscard]] const FileStamp& mapStamp() const { return map.stamp(); }   // as read or last saved
};

}  // namespace sablewren
