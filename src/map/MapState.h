// The one record of state: the map image and the file it was read from, the shared image of the
// command at work, the header and index values, the tag table, and the values of the current
// selection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file/ByteImage.h"
#include "file/FileStamp.h"

namespace sablewren {

// Offsets, sizes and counts are whole numbers far below 2^53, held as 64-bit integers.
struct MapState {
  ByteImage mapBytes;       // the whole map file; index i is file offset i
  ByteImage sharedBytes;    // the chunk's bytes of the shared map while a command copies them; empty between commands
  std::string sharedName;   // "mainmenu.map", "shared.map" or "single_player_shared.map"
  std::string mapPath;      // the file mapBytes was read from and is saved over
  FileStamp mapStamp;       // that file as it was read or last saved: a save refuses any other
  std::string mapName;      // from the header, bytes 408 to 440
  std::int64_t fileSize = 0;
  std::int64_t indexOffset = 0;
  std::int64_t metaMagic = 0;  // a meta address minus this is a file offset
  std::int64_t tagIndexStart = 0;
  std::int64_t tagCount = 0;
  std::int64_t tagIndexEnd = 0;
  std::int64_t namesOffset = 0;
  std::int64_t namesEnd = 0;  // just past the last name's zero byte
  std::vector<std::string> tagClasses;       // 0 to tagCount
  std::vector<std::string> tagNames;         // 0 to tagCount + 1; entry k's name at k + 1
  std::vector<std::int64_t> tagMetaOffsets;  // 0 to tagCount: file offset of entry k's meta
  std::size_t bitmapEntry = 0;               // the tag index entry of the bitmap chosen in List1
  std::int64_t bitmapMeta = 0;               // its meta's file offset
  std::int64_t chunkCount = 0;               // its chunk count
};

}  // namespace sablewren
