// Reading a bitmap's chunk table, its bounds checked: the chunk count and address in the bitmap's
// meta, each 116-byte data chunk's raw offset and size, and one chunk a command names located.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file/ByteImage.h"
#include "map/MapKind.h"
#include "map/MapLayout.h"
#include "map/MapState.h"
#include "map/RawOffset.h"

namespace sablewren {

struct ChunkFields {
  std::int64_t number = 0;  // counted from 1
  FileOffset offset = 0;    // of the chunk
  RawOffset rawOffset;
  std::uint32_t rawSize = 0;
  MapKind kind = MapKind::Xbox;  // of the map it is read from: how its raw data is stored
};

// The chunk count at meta offset 68.
[[nodiscard]] std::int64_t ReadChunkCount(const ByteImage& mapBytes, FileOffset bitmapMeta);

// Chunk n (from 1): the chunk table's address at meta offset 72 as a file offset, plus (n - 1) * 116.
[[nodiscard]] FileOffset ChunkOffsetOf(const ByteImage& mapBytes, FileOffset bitmapMeta, std::int64_t metaMagic,
                                       std::int64_t n);

// Refuses (MapError) a chunk table of `count` chunks that does not lie inside the image.
void RequireChunkTableInside(const ByteImage& mapBytes, FileOffset bitmapMeta, std::int64_t metaMagic,
                             std::int64_t count);

// The chunk count, its table checked to lie inside the image (MapError otherwise).
[[nodiscard]] std::int64_t ReadCheckedChunkCount(const ByteImage& mapBytes, FileOffset bitmapMeta,
                                                 std::int64_t metaMagic);

// Every chunk of the bitmap, its table checked first.
[[nodiscard]] std::vector<ChunkFields> ReadChunkTable(const ByteImage& mapBytes, FileOffset bitmapMeta,
                                                      std::int64_t metaMagic);

// A chunk of a bitmap: the bitmap's tag index entry and the chunk's number, from 1 to its count.
struct ChunkRef {
  std::size_t entry = 0;
  std::int64_t number = 0;
};

// The chunk located in the image: its offset and its raw offset, the chunk's fields checked to lie
// inside the image (MapError naming it by `label` otherwise).
struct LocatedChunk {
  FileOffset offset = 0;
  RawOffset rawOffset;
};
[[nodiscard]] LocatedChunk LocateChunk(const MapState& state, const ChunkRef& chunk, const std::string& label);

}  // namespace sablewren
