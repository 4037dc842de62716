// What a bitmap chunk's raw data holds: the picture's size, depth, type, format, flags and mipmap
// count from the chunk's fields, and the layout of the raw data they give: every face's every
// level one after another, a linear level's rows at their pitch, a cube's faces at equal strides
// where its raw data is padded, and bytes past the last level allowed (real maps pad a chunk's
// raw size). The one place where rows are told from their pitch, in every direction.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "file/ByteImage.h"
#include "map/ImageEdit.h"
#include "map/MapLayout.h"

namespace sablewren {

struct ChunkPicture {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t depth = 1;
  std::uint16_t type = 0;    // PictureTypeCode
  std::uint16_t format = 0;  // PictureFormatCode
  std::uint16_t flags = 0;
  std::uint16_t mipmaps = 0;  // levels below the full picture
  MapKind kind = MapKind::Xbox;  // of the map the chunk is in: how its raw data is stored

  // Whether its uncompressed data is stored swizzled: flag 0x8, where the kind of map swizzles.
  [[nodiscard]] bool swizzled() const { return (flags & 0x8) != 0 && FieldsOf(kind).swizzles; }
  // Whether its rows of texels are stored at a pitch of a multiple of kLinearPitchTexels: flag
  // 0x10, where the data is not swizzled. DXT's blocks are never linear, as they are never swizzled.
  [[nodiscard]] bool linear() const;
};

// A linear picture keeps each row at a pitch of a multiple of this many texels: a 24-texel-wide
// A8R8G8B8 picture's rows lie 32 texels (128 bytes) apart.
inline constexpr int kLinearPitchTexels = 16;

// The chunk's picture fields, and the kind of the map they are read from (MapError when they lie
// outside the image).
[[nodiscard]] ChunkPicture ReadChunkPicture(const ByteImage& mapBytes, FileOffset chunkOffset);

// Writes `now` over the chunk's picture fields (size, depth, type, format, flags, mipmap count)
// and moves its registration point to the new picture's centre where it stood at the centre of
// `old`, the picture the chunk held.
void WriteChunkPicture(ImageEdit& edit, FileOffset chunkOffset, const ChunkPicture& old, const ChunkPicture& now);

// One level of one face as stored.
struct PictureLevel {
  int face = 0;
  int level = 0;  // 0: the full picture
  int width = 0;
  int height = 0;
  int depth = 1;
  std::int64_t offset = 0;  // in the raw data
  std::int64_t packed = 0;  // in the packed form (every level right after the one before), as a DDS holds it
  std::int64_t size = 0;    // packed: rows × rowBytes
  std::int64_t rows = 0;       // of texels (of 4 × 4 blocks for DXT), every slice's one after another
  std::int64_t rowBytes = 0;   // of one row, packed
  std::int64_t pitch = 0;      // from one row to the next in the raw data: rowBytes, or more for a linear picture
  [[nodiscard]] std::int64_t storedSize() const { return rows * pitch; }
};

struct PictureLayout {
  int faces = 1;   // 6 for a cube map
  int levels = 1;  // of each face: the full picture and its mipmaps, down to 1 × 1 at the most
  std::vector<PictureLevel> stored;  // face by face, each level after level
  std::int64_t size = 0;             // the bytes all of them take, packed
  std::int64_t chain = 0;            // the bytes one face's levels take in the raw data, rows at their pitch
  std::int64_t span = 0;             // the bytes of the raw data they lie in: faces × chain, or more for a padded cube
};

// Level `level` of `raw` (laid out as LayoutOf says) written packed at `packed`, its rows one
// right after another; and the reverse, each row written at its pitch (the bytes between left).
void PackLevel(const PictureLevel& level, std::span<const std::uint8_t> raw, std::uint8_t* packed);
void StoreLevel(const PictureLevel& level, const std::uint8_t* packed, std::span<std::uint8_t> raw);

// Whether level `x` of `a` and level `y` of `b` hold the same rows, each where its pitch puts it:
// the bytes between rows do not count.
[[nodiscard]] bool SameLevel(const PictureLevel& x, std::span<const std::uint8_t> a, const PictureLevel& y,
                             std::span<const std::uint8_t> b);

// The longest side a picture may have here: 16384, the largest texture Direct3D 11 hardware takes
// (the Xbox takes 4096; a map made for the PC may carry more), so one level decoded to RGBA
// stays within the 2^31 bytes that the DXT and PNG libraries index with an int.
inline constexpr int kLargestSide = 16384;

// The layout of the raw data, or a MapError for a format or type no picture has, a picture of
// no texels, or one with a side longer than kLargestSide. A linear picture's rows lie at a pitch
// of the row's texels rounded up to kLinearPitchTexels, every level's and every slice's. With
// `rawSize`, a cube map's faces lie at a stride of a sixth of it when that is more than one face's
// chain (each face's chain padded, as real maps hold them); otherwise one right after the other.
[[nodiscard]] PictureLayout LayoutOf(const ChunkPicture& picture, std::optional<std::int64_t> rawSize = std::nullopt);

// Retail maps pad a chunk's raw size to this many bytes.
inline constexpr std::int64_t kRawSizeAlignment = 128;

// A picture's levels, packed, as retail maps hold them: a linear level's rows at their pitch, a
// cube's faces each at a stride of its chain padded to 128 bytes (256 for DXT1), the whole padded
// with zero bytes to kRawSizeAlignment (the bytes between rows zero too). LayoutOf with the
// result's size reads it back.
[[nodiscard]] std::vector<std::uint8_t> AsMapsHoldIt(const ChunkPicture& picture, std::vector<std::uint8_t> packed);

// The size of what AsMapsHoldIt makes of the picture, to be reserved for `packed` so that a 2D
// picture's padding is added where it lies.
[[nodiscard]] std::int64_t RawSizeAsMapsHoldIt(const ChunkPicture& picture);

// "128x128 DXT1 7 mips", "64x64 cube A8R8G8B8 0 mips", "32x32x8 3d A8 1 mip", with " swizzled".
[[nodiscard]] std::string DescribePicture(const ChunkPicture& picture);

}  // namespace sablewren
