// A bitmap's chunk table.
#include "BitmapChunks.h"

#include <string>

#include "ImageAccess.h"
#include "MapError.h"

// Finds a bitmap's chunks in the map image and reads their raw data fields. The count and first
// address come from the bitmap's meta, and ReadChunkTable has the table's bounds checked before it
// touches a chunk. Nothing is cached, so offsets hold only until the image or metaMagic changes.
std::int64_t ReadChunkCount(const ByteImage& mapBytes, std::int64_t bitmapMeta) {
  return Load4Value(mapBytes, bitmapMeta + BitmapMeta::kChunkCount);
}

// With a table at offset 4096, chunk 3 lies at 4096 + 2 * 116 = 4328.
std::int64_t ChunkOffsetOf(const ByteImage& mapBytes, std::int64_t bitmapMeta, std::int64_t metaMagic,
                           std::int64_t n) {
  return (std::int64_t{Load4Value(mapBytes, bitmapMeta + BitmapMeta::kChunkAddress)} - metaMagic) +
         (n - 1) * BitmapChunk::kSize;
}

void RequireChunkTableInside(const ByteImage& mapBytes, std::int64_t bitmapMeta, std::int64_t metaMagic,
                             std::int64_t count) {
  // An empty table has no bytes to check, so its address may be anything.
  if (count == 0) return;
  RequireInside(mapBytes, ChunkOffsetOf(mapBytes, bitmapMeta, metaMagic, 1), count * BitmapChunk::kSize,
                "the table of " + std::to_string(count) + " chunks of the bitmap whose meta is at offset " +
                    HexOffset(bitmapMeta));
}

std::vector<ChunkFields> ReadChunkTable(const ByteImage& mapBytes, std::int64_t bitmapMeta, std::int64_t metaMagic) {
  const std::int64_t count = ReadChunkCount(mapBytes, bitmapMeta);
  RequireChunkTableInside(mapBytes, bitmapMeta, metaMagic, count);
  std::vector<ChunkFields> chunks;
  // Reserved only after the check, so a damaged count cannot ask for more chunks than the image
  // holds.
  chunks.reserve(static_cast<std::size_t>(count));
  for (std::int64_t n = 1; n <= count; ++n) {
    ChunkFields c;
    c.number = n;
    c.offset = ChunkOffsetOf(mapBytes, bitmapMeta, metaMagic, n);
    c.rawOffset = Load4Value(mapBytes, c.offset + BitmapChunk::kRawOffset);
    c.rawSize = Load4Value(mapBytes, c.offset + BitmapChunk::kRawSize);
    chunks.push_back(c);
  }
  return chunks;
}
