// The one record of state: the map image, the shared image, the header and index values, the tag
// table, and the values of the current selection and internalize command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ByteImage.h"
#include "FileStamp.h"

// Offsets, sizes and counts are whole numbers far below 2^53, held as 64-bit integers.
struct MapState {
  ByteImage mapBytes;       // the whole map file; index i is file offset i
  ByteImage sharedBytes;    // the whole shared map that holds the chosen chunk's raw data
  std::string sharedName;   // "mainmenu.map", "shared.map" or "single_player_shared.map"
  std::string mapPath;      // the file mapBytes was read from and is saved over
  FileStamp mapStamp;       // that file as it was read or last saved: a save refuses any other
  std::string mapName;      // from the header, bytes 408 to 440
  std::int64_t fileSize = 0;
  std::int64_t indexOffset = 0;
  std::int64_t indexMagic = 0;   // an address in the index minus this is a file offset
  std::int64_t metaMagic = 0;    // a meta address minus this is a file offset
  std::int64_t classCount = 0;
  std::int64_t tagIndexStart = 0;
  std::int64_t tagCount = 0;
  std::int64_t tagIndexEnd = 0;
  std::int64_t namesOffset = 0;
  std::vector<std::string> tagClasses;          // 0 to tagCount
  std::vector<std::string> tagNames;            // 0 to tagCount + 1; entry k's name at k + 1
  std::vector<std::int64_t> tagMetaOffsets;     // 0 to tagCount: file offset of entry k's meta
  std::int64_t bitmapMeta = 0;
  std::int64_t chunkCount = 0;
  std::int64_t chunkOffset = 0;
  std::string rawOffsetHex;
  std::int64_t rawSize = 0;
  std::int64_t paddedSize = 0;
  std::int64_t newFileSize = 0;
};
