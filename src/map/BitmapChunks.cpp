// A bitmap's chunk table.
#include "map/BitmapChunks.h"

#include <string>

#include "map/ImageAccess.h"
#include "file/MapError.h"
#include "map/MapFault.h"

namespace sablewren {

// Finds a bitmap's chunk records in the map image by way of its meta, which holds the chunk count
// and the address of the table. ReadChunkTable checks the whole table against the image before it
// reads a record, while LocateChunk goes straight to one chunk and checks that chunk alone.
std::int64_t ReadChunkCount(const ByteImage& mapBytes, FileOffset bitmapMeta) {
  return Load4Value(mapBytes, bitmapMeta + BitmapMeta::kChunkCount);
}

// Numbers start at 1: chunk 1 lies at the table's start, chunk 3 two kSize further on. The result
// is computed without a bounds check, so callers check it before they load from it.
FileOffset ChunkOffsetOf(const ByteImage& mapBytes, FileOffset bitmapMeta, std::int64_t metaMagic, std::int64_t n) {
  return OffsetOf(MetaAddressAt(mapBytes, bitmapMeta + BitmapMeta::kChunkAddress), metaMagic) +
         (n - 1) * BitmapChunk::kSize;
}

void RequireChunkTableInside(const ByteImage& mapBytes, FileOffset bitmapMeta, std::int64_t metaMagic,
                             std::int64_t count) {
  // With no chunks the table's address is never looked at, so it may hold anything.
  if (count == 0) return;
  RequireInside(mapBytes, ChunkOffsetOf(mapBytes, bitmapMeta, metaMagic, 1), count * BitmapChunk::kSize,
                "the table of " + std::to_string(count) + " chunks of the bitmap whose meta is at offset " +
                    HexOffset(bitmapMeta));
}

std::int64_t ReadCheckedChunkCount(const ByteImage& mapBytes, FileOffset bitmapMeta, std::int64_t metaMagic) {
  const std::int64_t count = ReadChunkCount(mapBytes, bitmapMeta);
  RequireChunkTableInside(mapBytes, bitmapMeta, metaMagic, count);
  return count;
}

std::vector<ChunkFields> ReadChunkTable(const ByteImage& mapBytes, FileOffset bitmapMeta, std::int64_t metaMagic) {
  const std::int64_t count = ReadCheckedChunkCount(mapBytes, bitmapMeta, metaMagic);
  std::vector<ChunkFields> chunks;
  chunks.reserve(static_cast<std::size_t>(count));
  const MapKind kind = KindOf(mapBytes);
  // Kind and self location belong to the map, not to a chunk, so one reading serves every record.
  const RawLocation self = SelfLocation(mapBytes);
  for (std::int64_t n = 1; n <= count; ++n) {
    ChunkFields c;
    c.number = n;
    c.offset = ChunkOffsetOf(mapBytes, bitmapMeta, metaMagic, n);
    c.rawOffset = RawOffset(Load4Value(mapBytes, c.offset + BitmapChunk::kRawOffset), self);
    c.rawSize = Load4Value(mapBytes, c.offset + BitmapChunk::kRawSize);
    c.kind = kind;
    chunks.push_back(c);
  }
  return chunks;
}

LocatedChunk LocateChunk(const MapState& state, const ChunkRef& chunk, const std::string& label) {
  LocatedChunk located;
  located.offset = ChunkOffsetOf(state.mapBytes(), state.tags.tagMetaOffsets[chunk.entry], state.layout.metaMagic, chunk.number);
  // Must come before the raw offset is loaded below. It covers this record only up to kFieldsEnd,
  // not the rest of the table.
  RequireInside(state.mapBytes(), located.offset, BitmapChunk::kFieldsEnd, label);
  located.rawOffset = RawOffset(Load4Value(state.mapBytes(), located.offset + BitmapChunk::kRawOffset), state.layout.self);
  return located;
}

}  // namespace sablewren
