// Where a bitmap's meta keeps its chunk count and chunk address, how a 116-byte data chunk lays
// out its raw data fields, and reading a bitmap's chunk table with its bounds checked.
#pragma once

#include <cstdint>
#include <vector>

#include "ByteImage.h"

namespace BitmapMeta {
inline constexpr std::int64_t kChunkCount = 68;
inline constexpr std::int64_t kChunkAddress = 72;  // address of the first chunk; minus metaMagic, its offset
}  // namespace BitmapMeta

namespace BitmapChunk {
inline constexpr std::int64_t kSize = 116;
inline constexpr std::int64_t kRawOffset = 28;  // top two bits: the file; low 30: the position in it
inline constexpr std::int64_t kRawOffset2 = 32;
inline constexpr std::int64_t kRawOffset3 = 36;
inline constexpr std::int64_t kRawSize = 52;
inline constexpr std::int64_t kRawSize2 = 56;
inline constexpr std::int64_t kRawSize3 = 60;
inline constexpr std::int64_t kFieldsEnd = 64;  // every field the program reads or writes lies before this
}  // namespace BitmapChunk

struct ChunkFields {
  std::int64_t number = 0;  // counted from 1
  std::int64_t offset = 0;  // file offset of the chunk
  std::uint32_t rawOffset = 0;
  std::uint32_t rawSize = 0;
};

// The chunk count at meta offset 68.
[[nodiscard]] std::int64_t ReadChunkCount(const ByteImage& mapBytes, std::int64_t bitmapMeta);

// File offset of chunk n (from 1): the address at meta offset 72 minus metaMagic, plus (n - 1) * 116.
[[nodiscard]] std::int64_t ChunkOffsetOf(const ByteImage& mapBytes, std::int64_t bitmapMeta, std::int64_t metaMagic,
                                         std::int64_t n);

// Refuses (MapError) a chunk table of `count` chunks that does not lie inside the image.
void RequireChunkTableInside(const ByteImage& mapBytes, std::int64_t bitmapMeta, std::int64_t metaMagic,
                             std::int64_t count);

// Every chunk of the bitmap, its table checked first.
[[nodiscard]] std::vector<ChunkFields> ReadChunkTable(const ByteImage& mapBytes, std::int64_t bitmapMeta,
                                                      std::int64_t metaMagic);
