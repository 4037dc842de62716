// A chunk's picture from its raw data: the data read from where it lies (the map itself, or the
// shared map its raw offset names, only the chunk's range), unswizzled, decoded to RGBA for a
// PNG or the preview, or laid out for a DDS. Nothing is ever written to a map.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "map/BitmapChunks.h"
#include "file/ByteImage.h"
#include "pictures/ChunkPicture.h"
#include "file/FileStamp.h"

namespace sablewren {

// The most bytes one picture decoded to RGBA may take (512 MiB: 16384x8192, or a 4096x4096 cube
// map's six faces with room to spare), so that the memory of one decode is bounded and the PNG
// writer's buffers stay far below the 2^31 bytes it can index.
inline constexpr std::int64_t kLargestDecoded = std::int64_t{512} << 20;

// The bytes a picture of width x height texels takes decoded to 8-bit RGBA.
[[nodiscard]] constexpr std::int64_t DecodedBytes(std::int64_t width, std::int64_t height) { return width * height * 4; }

// The chunk checked before any of its raw data is read: its picture must have a layout
// (LayoutOf, with the chunk's raw size), its raw size must hold it, and with `decodedLevel`, that
// level decoded must fit in kLargestDecoded. Returns the chunk cut to the raw data the picture
// needs, so that bytes past it are never read. MapError naming the sizes otherwise.
[[nodiscard]] ChunkFields PictureDataOf(const ChunkPicture& picture, const ChunkFields& chunk,
                                        std::optional<int> decodedLevel);

// The chunk's raw data: from `mapBytes`, or from the shared map at `sharedPath` (checked to be the
// right one, and only the chunk's range read). MapError when it is missing or too short.
[[nodiscard]] ByteImage ReadChunkRaw(const ByteImage& mapBytes, const FileStamp& mapStamp, const ChunkFields& chunk,
                                     const std::string& sharedPath);

// The same, with the map's own bytes read from the file `mapBytes` was read from rather than from
// the image, which is filled as it is read and so is not to be read by two threads at once: for a
// worker, while the calling thread reads the image. Only for an image not changed in memory.
[[nodiscard]] ByteImage ReadChunkRawFromFiles(const ByteImage& mapBytes, const FileStamp& mapStamp,
                                              const ChunkFields& chunk, const std::string& sharedPath);


// Every face's every level in linear texel order, packed (a cube's face padding left out):
// unswizzled where the chunk says it is stored swizzled (DXT data never is). `layout` is the
// layout of `raw` (LayoutOf with its size). MapError when the raw data is shorter than the picture
// needs, both sizes named.
[[nodiscard]] std::vector<std::uint8_t> LinearData(const ChunkPicture& picture, const PictureLayout& layout,
                                                   std::span<const std::uint8_t> raw);

struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // 8-bit r, g, b, a for each pixel, row by row
};

// Level `mip` (0: the full picture) decoded, a cube map's six faces or a 3D texture's slices side
// by side, left to right in stored order. MapError for a level the chunk has not, a format a PNG
// cannot show, or a decoded picture larger than kLargestDecoded (checked before any decoding).
[[nodiscard]] DecodedPicture DecodeChunkPicture(const ChunkPicture& picture, std::span<const std::uint8_t> raw,
                                                int mip);

// The full picture (as DecodeChunkPicture gives level 0) scaled down to fit in `largest` x
// `largest` by averaging the texels each pixel covers (colour weighted by alpha), for a look at it:
// a 2D picture is decoded four rows at a time and scaled as it goes, so that no more than a band
// of it is ever held decoded. A picture that fits already is decoded as it is.
[[nodiscard]] DecodedPicture ChunkPreview(const ChunkPicture& picture, std::span<const std::uint8_t> raw, int largest);

[[nodiscard]] std::vector<std::uint8_t> ChunkPng(const ChunkPicture& picture, std::span<const std::uint8_t> raw, int mip);
[[nodiscard]] std::vector<std::uint8_t> ChunkDds(const ChunkPicture& picture, std::span<const std::uint8_t> raw);

}  // namespace sablewren
