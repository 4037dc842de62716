// What a bitmap chunk's raw data holds.
#include "pictures/ChunkPicture.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "map/ImageAccess.h"
#include "file/MapError.h"
#include "map/MapFault.h"
#include "pictures/PictureFormat.h"

namespace sablewren {

namespace {

// Reads two bytes, low byte first. It checks no bounds itself, so the caller must already know
// that both bytes lie in the image.
std::uint16_t Load2(const ByteImage& image, FileOffset at) {
  return static_cast<std::uint16_t>(image[static_cast<std::size_t>(at)] | (image[static_cast<std::size_t>(at + 1)] << 8));
}

// Rounds up to the next multiple and leaves exact multiples alone: with an alignment of 16, 24
// becomes 32 and 32 stays 32. Meant for sizes of zero or more.
std::int64_t PaddedTo(std::int64_t size, std::int64_t alignment) { return (size + alignment - 1) / alignment * alignment; }

// A level's rows: of 4 × 4 blocks, or of texels, at the pitch a linear picture keeps.
void SetRows(PictureLevel& l, const FormatInfo& format, bool linear) {
  // For block formats texelBytes counts the bytes of one 4 × 4 block. Adding 3 before dividing
  // keeps a whole block for small or uneven sides: 6 texels take 2 blocks, and a 1-texel mipmap
  // still takes 1.
  if (format.blocks) {
    l.rows = std::int64_t{(l.height + 3) / 4} * l.depth;
    l.rowBytes = std::int64_t{(l.width + 3) / 4} * format.texelBytes;
    l.pitch = l.rowBytes;
  } else {
    l.rows = std::int64_t{l.height} * l.depth;
    l.rowBytes = std::int64_t{l.width} * format.texelBytes;
    // The padding is counted in texels and only then turned into bytes, so a 1-texel-wide level of
    // a linear picture still has a pitch of 16 texels.
    l.pitch = (linear ? PaddedTo(l.width, kLinearPitchTexels) : l.width) * format.texelBytes;
  }
  // The packed size leaves out the gaps between rows; storedSize() is the one that includes them.
  l.size = l.rows * l.rowBytes;
}

}  // namespace

// Swizzling wins when both flags are set, but only for a kind of map that swizzles; elsewhere flag
// 0x8 is ignored and 0x10 decides. An unknown format is not linear, which keeps this callable
// before LayoutOf has judged the format.
bool ChunkPicture::linear() const {
  const FormatInfo* info = FindFormat(format);
  return (flags & 0x10) != 0 && !swizzled() && info != nullptr && !info->blocks;
}

ChunkPicture ReadChunkPicture(const ByteImage& mapBytes, FileOffset chunkOffset) {
  // This one check covers every load below, so a field added here must end before kFieldsEnd. The
  // values are taken as they stand; LayoutOf is what refuses impossible ones.
  RequireInside(mapBytes, chunkOffset, BitmapChunk::kFieldsEnd, "the chunk at offset " + HexOffset(chunkOffset));
  ChunkPicture p;
  p.width = Load2(mapBytes, chunkOffset + BitmapChunk::kWidth);
  p.height = Load2(mapBytes, chunkOffset + BitmapChunk::kHeight);
  p.depth = mapBytes[static_cast<std::size_t>(chunkOffset + BitmapChunk::kDepth)];
  p.type = Load2(mapBytes, chunkOffset + BitmapChunk::kType);
  p.format = Load2(mapBytes, chunkOffset + BitmapChunk::kFormat);
  p.flags = Load2(mapBytes, chunkOffset + BitmapChunk::kFlags);
  p.mipmaps = Load2(mapBytes, chunkOffset + BitmapChunk::kMipmaps);
  p.kind = KindOf(mapBytes);
  return p;
}

// `old` must be the picture as it was before this call, since it serves only to tell whether the
// registration point stood at the centre.
void WriteChunkPicture(ImageEdit& edit, FileOffset chunkOffset, const ChunkPicture& old, const ChunkPicture& now) {
  edit.StoreValue(chunkOffset + BitmapChunk::kWidth, now.width, 2);
  edit.StoreValue(chunkOffset + BitmapChunk::kHeight, now.height, 2);
  edit.StoreValue(chunkOffset + BitmapChunk::kDepth, now.depth, 1);
  edit.StoreValue(chunkOffset + BitmapChunk::kType, now.type, 2);
  edit.StoreValue(chunkOffset + BitmapChunk::kFormat, now.format, 2);
  edit.StoreValue(chunkOffset + BitmapChunk::kFlags, now.flags, 2);
  edit.StoreValue(chunkOffset + BitmapChunk::kMipmaps, now.mipmaps, 2);
  const ByteImage& image = edit.image();
  // Both axes must match the old centre, halves rounded down, or the point is left where it is. A
  // 64x32 picture centred at 32, 16 that becomes 128x128 gets 64, 64.
  const bool centred = Load2(image, chunkOffset + BitmapChunk::kRegistrationX) == old.width / 2 &&
                       Load2(image, chunkOffset + BitmapChunk::kRegistrationY) == old.height / 2;
  if (centred) {
    edit.StoreValue(chunkOffset + BitmapChunk::kRegistrationX, now.width / 2u, 2);
    edit.StoreValue(chunkOffset + BitmapChunk::kRegistrationY, now.height / 2u, 2);
  }
}

PictureLayout LayoutOf(const ChunkPicture& picture, std::optional<std::int64_t> rawSize) {
  const FormatInfo* format = FindFormat(picture.format);
  if (format == nullptr) throw MapError("Its format, " + FormatName(picture.format) + ", is no picture format.");
  if (picture.type != PictureTypeCode::kFlat && picture.type != PictureTypeCode::kVolume &&
      picture.type != PictureTypeCode::kCube) {
    throw MapError("Its type, " + PictureTypeName(picture.type) + ", is no picture type.");
  }
  const bool volume = picture.type == PictureTypeCode::kVolume;
  // The depth field counts only for a volume, where 0 is taken as 1; other types get one slice
  // whatever the field holds.
  const int depth = volume ? std::max<int>(picture.depth, 1) : 1;
  if (picture.width == 0 || picture.height == 0) {
    throw MapError("Its picture is " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                   ": it has no texels.");
  }
  if (picture.width > kLargestSide || picture.height > kLargestSide) {
    throw MapError("Its picture is " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                   ": Sablewren takes pictures of at most " + std::to_string(kLargestSide) + " texels a side.");
  }
  PictureLayout layout;
  layout.faces = picture.type == PictureTypeCode::kCube ? 6 : 1;
  // The levels stop at 1 × 1 (× 1), whatever larger count the chunk gives.
  int smallest = 0;
  while ((std::max({int{picture.width}, int{picture.height}, depth}) >> (smallest + 1)) > 0) ++smallest;
  // A 128x128 picture has smallest = 7, so a mipmap count of 7 gives 8 levels, and a count of 10
  // gives 8 as well.
  const int levels = std::min<int>(picture.mipmaps, smallest) + 1;
  layout.levels = levels;
  for (int face = 0; face < layout.faces; ++face) {
    std::int64_t inFace = 0;  // where the level lies in its face's chain, rows at their pitch
    for (int level = 0; level < levels; ++level) {
      PictureLevel l;
      l.face = face;
      l.level = level;
      // Each side stops at 1 on its own while the longer ones go on halving: 16x4, 8x2, 4x1, 2x1,
      // 1x1.
      l.width = std::max(picture.width >> level, 1);
      l.height = std::max(picture.height >> level, 1);
      l.depth = std::max(depth >> level, 1);
      SetRows(l, *format, picture.linear());
      // Two positions are kept: offset starts again at each face and includes the pitch, while
      // packed runs on through all faces without gaps.
      l.offset = inFace;
      l.packed = layout.size;
      layout.stored.push_back(l);
      layout.size += l.size;
      inFace += l.storedSize();
    }
    layout.chain = inFace;
  }
  std::int64_t stride = layout.chain;
  // A 64x64 DXT1 cube with 6 mipmaps has a chain of 2744 bytes. A raw size of 16896 gives 16896 /
  // 6 = 2816, which is more, so face 1 starts at 2816 instead of 2744. A raw size too small for
  // the faces is not refused here; the span then comes out larger than it.
  if (layout.faces > 1 && rawSize && *rawSize / layout.faces > layout.chain) stride = *rawSize / layout.faces;
  // Faces can be moved to their places only now, because the stride depends on the chain length
  // that the loop above works out.
  for (PictureLevel& l : layout.stored) l.offset += l.face * stride;
  // Every face's stride, the last one's padding too: the raw data cut to the span keeps the
  // stride it gives, so that a picture read from the span alone is laid out the same.
  layout.span = stride * layout.faces;
  return layout;
}

// Writes from `packed` itself without adding level.packed, so a caller filling a buffer of several
// levels adds it first. The raw data must reach the end of the level's last row.
void PackLevel(const PictureLevel& level, std::span<const std::uint8_t> raw, std::uint8_t* packed) {
  for (std::int64_t row = 0; row < level.rows; ++row) {
    std::memcpy(packed + row * level.rowBytes, raw.data() + level.offset + row * level.pitch,
                static_cast<std::size_t>(level.rowBytes));
  }
}

// Bytes between rows keep their old content, so a caller that wants them zero must clear the
// buffer beforehand, as AsMapsHoldIt does.
void StoreLevel(const PictureLevel& level, const std::uint8_t* packed, std::span<std::uint8_t> raw) {
  for (std::int64_t row = 0; row < level.rows; ++row) {
    std::memcpy(raw.data() + level.offset + row * level.pitch, packed + row * level.rowBytes,
                static_cast<std::size_t>(level.rowBytes));
  }
}

// Row count and row length come from `x` alone, so both levels must have the same size and format;
// only their offsets and pitches may differ.
bool SameLevel(const PictureLevel& x, std::span<const std::uint8_t> a, const PictureLevel& y, std::span<const std::uint8_t> b) {
  for (std::int64_t row = 0; row < x.rows; ++row) {
    const auto from = a.begin() + x.offset + row * x.pitch;
    if (!std::equal(from, from + x.rowBytes, b.begin() + y.offset + row * y.pitch)) return false;
  }
  return true;
}

namespace {

// The stride of a cube face's chain as retail maps hold it.
std::int64_t FaceStride(const ChunkPicture& picture, const PictureLayout& layout) {
  // A chain of 696 bytes gets a stride of 768 for DXT1 and 704 for other formats.
  return PaddedTo(layout.chain, picture.format == PictureFormatCode::kDXT1 ? 256 : 128);
}

}  // namespace

std::int64_t RawSizeAsMapsHoldIt(const ChunkPicture& picture) {
  const PictureLayout layout = LayoutOf(picture);
  // A cube's strides are already multiples of 128, so the outer padding changes only pictures with
  // one face.
  return PaddedTo(layout.faces > 1 ? FaceStride(picture, layout) * layout.faces : layout.span, kRawSizeAlignment);
}

std::vector<std::uint8_t> AsMapsHoldIt(const ChunkPicture& picture, std::vector<std::uint8_t> packed) {
  const PictureLayout packedLayout = LayoutOf(picture);
  const auto size = static_cast<std::size_t>(RawSizeAsMapsHoldIt(picture));
  // One face with span equal to size has no gaps between rows, so the packed bytes are already in
  // place and only the tail needs zeros.
  if (packedLayout.faces == 1 && packedLayout.span == packedLayout.size) {
    packed.resize(size, 0);  // within what was reserved for it, where it was
    return packed;
  }
  // Passing the padded size back in makes LayoutOf arrive at the same face stride that the size
  // was computed from, so writing and later reading agree on where each face starts.
  const PictureLayout layout = LayoutOf(picture, static_cast<std::int64_t>(size));
  std::vector<std::uint8_t> raw(size, 0);
  // level.packed does not depend on the stride, so it finds each level in the packed input while
  // offset and pitch place it in the result.
  for (const PictureLevel& level : layout.stored) StoreLevel(level, packed.data() + level.packed, raw);
  return raw;
}


std::string DescribePicture(const ChunkPicture& picture) {
  // Appended piece by piece: GCC 12 warns falsely on " " + string.
  std::string text = std::to_string(picture.width);
  text += 'x';
  text += std::to_string(picture.height);
  if (picture.type == PictureTypeCode::kVolume) {
    text += 'x';
    text += std::to_string(picture.depth);
  }
  if (picture.type != PictureTypeCode::kFlat) {
    text += ' ';
    text += PictureTypeName(picture.type);
  }
  text += ' ';
  text += FormatName(picture.format);
  text += ' ';
  // This is the count the chunk gives, which may be larger than the number of mipmaps LayoutOf
  // lays out.
  text += std::to_string(picture.mipmaps);
  text += picture.mipmaps == 1 ? " mip" : " mips";
  if (picture.swizzled()) text += " swizzled";
  return text;
}

}  // namespace sablewren
