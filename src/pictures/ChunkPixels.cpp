// A chunk's picture from its raw data.
#include "ChunkPixels.h"

#include <algorithm>
#include <cstring>

#include "FileReason.h"
#include "ImageAccess.h"
#include "MapError.h"
#include "PictureDecode.h"
#include "PictureFiles.h"
#include "PictureFormat.h"
#include "SharedMapChoice.h"
#include "SharedMapFile.h"
#include "Swizzle.h"

namespace sablewren {

// Fetches a chunk's raw data from the map or from a shared map file, and turns it into linear
// texels, one decoded RGBA picture, a PNG or a DDS. DecodeChunkPicture and ChunkDds both lay the
// picture out without a raw size, so its faces are taken as packed, and pass that layout to
// LinearData, which checks the length and undoes swizzling. The PNG path decodes a single level
// from there, while the DDS path hands on all levels in their stored format. Input that does not
// fit ends in a MapError.
ByteImage ReadChunkRaw(const ByteImage& mapBytes, const FileStamp& mapStamp, const ChunkFields& chunk,
                       const std::string& sharedPath) {
  const std::int64_t position = chunk.rawOffset.position();
  if (chunk.rawOffset.internal()) {
    RequireInside(mapBytes, position, chunk.rawSize, "the raw data of the chunk at " + HexOffset(chunk.offset));
    ByteImage raw(chunk.rawSize);
    // Covers the same range that is then copied through the plain pointer, so the two must change
    // together.
    mapBytes.Ensure(static_cast<std::size_t>(position), chunk.rawSize);
    // An empty chunk skips the copy, as memcpy may not be given a null pointer even for zero
    // bytes.
    if (chunk.rawSize != 0) std::memcpy(raw.data(), mapBytes.data() + position, chunk.rawSize);
    return raw;
  }
  const RawLocation location = chunk.rawOffset.location();
  SharedMapFile shared(sharedPath);
  // Comes before the range test, which means something only against the right file.
  RequireRightSharedMap(location, shared, mapStamp);
  if (position + chunk.rawSize > shared.length()) {
    throw MapError(RawDataOutside("the chunk at " + HexOffset(chunk.offset), position, chunk.rawSize, shared.path(),
                                  shared.length()) + ".");
  }
  return shared.Read(position, chunk.rawSize);
}

std::vector<std::uint8_t> LinearData(const ChunkPicture& picture, const PictureLayout& layout,
                                     std::span<const std::uint8_t> raw) {
  const auto have = static_cast<std::int64_t>(raw.size());
  const std::string sizes = "its raw data is " + std::to_string(have) + " bytes, and its " + DescribePicture(picture) +
                            " picture takes " + std::to_string(layout.size);
  if (have < layout.size) throw MapError("The chunk's data is too short: " + sizes + ".");
  // Extra bytes after a single face are padding and are dropped below. In a cube they might lie
  // after each face or after the last, so the length must match exactly: a 64x64 DXT1 cube with 6
  // mips is taken at 16464 bytes and refused at 16896.
  if (layout.faces > 1 && have != layout.size) {
    throw MapError("The chunk's data does not fit its picture: " + sizes +
                   ", so its faces cannot be told apart for certain.");
  }
  const FormatInfo& info = *FindFormat(picture.format);
  std::vector<std::uint8_t> linear(raw.begin(), raw.begin() + layout.size);
  // Block formats are returned as stored even when the swizzled flag is set.
  if (!picture.swizzled() || info.blocks) return linear;
  for (const PictureLevel& level : layout.stored) {
    const std::vector<std::uint8_t> unswizzled =
        Unswizzle(raw.subspan(static_cast<std::size_t>(level.offset), static_cast<std::size_t>(level.size)),
                  static_cast<std::uint32_t>(level.width), static_cast<std::uint32_t>(level.height),
                  static_cast<std::uint32_t>(level.depth), info.texelBytes);
    // Written back at the raw offset, which is right only because this layout is packed and offset
    // equals packed.
    std::copy(unswizzled.begin(), unswizzled.end(), linear.begin() + level.offset);
  }
  return linear;
}

DecodedPicture DecodeChunkPicture(const ChunkPicture& picture, std::span<const std::uint8_t> raw, int mip) {
  const PictureLayout layout = LayoutOf(picture);
  if (mip < 0 || mip >= layout.levels) {
    throw MapError("The chunk has no mip level " + std::to_string(mip) + ": its levels are 0 to " +
                   std::to_string(layout.levels - 1) + ".");
  }
  const std::vector<std::uint8_t> linear = LinearData(picture, layout, raw);
  DecodedPicture decoded;
  // The faces, or the slices of one face, side by side.
  std::vector<std::vector<std::uint8_t>> parts;
  int partWidth = 0;
  for (const PictureLevel& level : layout.stored) {
    if (level.level != mip) continue;
    const std::vector<std::uint8_t> rgba =
        DecodeLevel(picture.format, std::span(linear).subspan(static_cast<std::size_t>(level.offset),
                                                              static_cast<std::size_t>(level.size)),
                    level.width, level.height, level.depth);
    // Bytes of one decoded slice, by which a volume's level is cut into parts: level 1 of a
    // 32x32x8 volume is four slices of 1024 bytes.
    const auto slice = static_cast<std::size_t>(level.width) * level.height * 4;
    for (int z = 0; z < level.depth; ++z) parts.emplace_back(rgba.begin() + slice * z, rgba.begin() + slice * (z + 1));
    partWidth = level.width;
    decoded.height = level.height;
  }
  // The parts have equal size, so their count gives the width: those four 16x16 slices make a
  // 64x16 picture, and a 64x64 cube makes 384x64.
  decoded.width = partWidth * static_cast<int>(parts.size());
  decoded.rgba.resize(static_cast<std::size_t>(decoded.width) * decoded.height * 4);
  const auto partRow = static_cast<std::size_t>(partWidth) * 4;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    for (int y = 0; y < decoded.height; ++y) {
      // Row y of the whole picture starts at y * width * 4 bytes, and part p lies p part rows
      // further on. In the 64x16 example, row 2 of part 3 goes to 512 + 192 = 704.
      std::memcpy(decoded.rgba.data() + (static_cast<std::size_t>(y) * decoded.width * 4) + p * partRow,
                  parts[p].data() + static_cast<std::size_t>(y) * partRow, partRow);
    }
  }
  return decoded;
}

std::vector<std::uint8_t> ChunkPng(const ChunkPicture& picture, std::span<const std::uint8_t> raw, int mip) {
  const DecodedPicture decoded = DecodeChunkPicture(picture, raw, mip);
  return EncodePng(decoded.rgba, decoded.width, decoded.height);
}

// Nothing is decoded here, so the file keeps the chunk's format and its whole chain of levels.
std::vector<std::uint8_t> ChunkDds(const ChunkPicture& picture, std::span<const std::uint8_t> raw) {
  const PictureLayout layout = LayoutOf(picture);
  const std::vector<std::uint8_t> linear = LinearData(picture, layout, raw);
  return EncodeDds(picture, layout, linear);
}

}  // namespace sablewren
