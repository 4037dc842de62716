// A chunk's picture from its raw data.
#include "pictures/PictureData.h"

#include <algorithm>
#include <cstring>

#include "file/FileReason.h"
#include "file/FileSource.h"
#include "map/ImageAccess.h"
#include "file/MapError.h"
#include "map/MapFault.h"
#include "pictures/PictureDecode.h"
#include "pictures/PictureFiles.h"
#include "pictures/PictureFormat.h"
#include "pictures/StoredRaw.h"
#include "map/SharedMap.h"
#include "pictures/Swizzle.h"

namespace sablewren {

namespace {

// Where the raw data of a chunk in the map itself begins, once it is checked to lie inside it.
std::int64_t InsideTheMap(const ByteImage& mapBytes, const ChunkFields& chunk) {
  // Meaningful only for an internal offset, which both callers test first. One of them wants the
  // check alone, the other the position too.
  const std::int64_t position = chunk.rawOffset.position();
  RequireInside(mapBytes, position, chunk.rawSize, "the raw data of the chunk at " + HexOffset(chunk.offset));
  return position;
}

}  // namespace

// Copies the chunk's bytes out of the loaded image, or reads them from the shared map at
// `sharedPath` when its offset is not internal. The path is not touched for internal data.
ByteImage ReadChunkRaw(const ByteImage& mapBytes, const FileStamp& mapStamp, const ChunkFields& chunk,
                       const std::string& sharedPath) {
  const std::int64_t position = chunk.rawOffset.position();
  if (chunk.rawOffset.internal()) {
    (void)InsideTheMap(mapBytes, chunk);
    ByteImage raw(chunk.rawSize);
    mapBytes.Ensure(static_cast<std::size_t>(position), chunk.rawSize);
    // The guard keeps null pointers away from memcpy when the chunk has no bytes.
    if (chunk.rawSize != 0) std::memcpy(raw.data(), mapBytes.data() + position, chunk.rawSize);
    return raw;
  }
  const RawLocation location = chunk.rawOffset.location();
  SharedMapFile shared(sharedPath);
  RequireRightSharedMap(location, shared, mapStamp, chunk.kind);
  // Added in 64 bits, so a large raw size cannot wrap round and pass.
  if (position + chunk.rawSize > shared.length()) {
    throw MapError(RawDataOutside("the chunk at " + HexOffset(chunk.offset), position, chunk.rawSize, shared.path(),
                                  shared.length()) + ".");
  }
  return shared.Read(position, chunk.rawSize);
}

ByteImage ReadChunkRawFromFiles(const ByteImage& mapBytes, const FileStamp& mapStamp, const ChunkFields& chunk,
                                const std::string& sharedPath) {
  // Falls back to ReadChunkRaw for data in a shared map, or when the image has no source to read
  // from. Otherwise the bytes come straight from the source, as it holds them and not as the image
  // does, and Ensure is not called on the image.
  if (!chunk.rawOffset.internal() || !mapBytes.source()) return ReadChunkRaw(mapBytes, mapStamp, chunk, sharedPath);
  const std::int64_t position = InsideTheMap(mapBytes, chunk);
  ByteImage raw(chunk.rawSize);
  mapBytes.source()->Read(position, raw.data(), chunk.rawSize);
  return raw;
}

namespace {

// Refuses raw data of `have` bytes that cannot hold the picture.
void RequireRawHolds(const ChunkPicture& picture, const PictureLayout& layout, std::int64_t have) {
  // Measured against span, not size, so a padded cube must bring the padding of its last face too.
  if (have < layout.span) {
    throw MapError("The chunk's data is too short: its raw data is " + std::to_string(have) + " bytes, and its " +
                   DescribePicture(picture) + " picture takes " + std::to_string(layout.span) + ".");
  }
}

// The size of level `mip` decoded with its faces or slices side by side, refused beyond
// kLargestDecoded.
struct DecodedSize {
  // Across all faces or slices: 384 for a cube of 64 texels a side.
  int width = 0;
  int height = 0;
};
DecodedSize DecodedSizeOf(const ChunkPicture& picture, const PictureLayout& layout, int mip) {
  if (mip < 0 || mip >= layout.levels) {
    throw MapError("The chunk has no mip level " + std::to_string(mip) + ": its levels are 0 to " +
                   std::to_string(layout.levels - 1) + ".");
  }
  // Levels are stored face by face, so the first entries are those of face 0 and `mip` indexes
  // them directly. The other faces have the same sizes.
  const PictureLevel& level = layout.stored[static_cast<std::size_t>(mip)];
  const std::int64_t width = std::int64_t{level.width} * level.depth * layout.faces;
  const std::int64_t bytes = DecodedBytes(width, level.height);
  // Refused before the width is narrowed to int and before callers allocate the decoded picture. A
  // smaller level of the same picture may still pass.
  if (bytes > kLargestDecoded) {
    throw MapError("Its " + DescribePicture(picture) + " picture would take " + std::to_string(bytes) +
                   " bytes decoded (" + std::to_string(width) + "x" + std::to_string(level.height) +
                   " RGBA texels at level " + std::to_string(mip) + "), more than the " +
                   std::to_string(kLargestDecoded) + " one picture may take: extract it to a .dds file.");
  }
  return {static_cast<int>(width), level.height};
}

// One stored level in linear texel order: the raw bytes themselves, or its rows packed or
// unswizzled into `buffer`.
std::span<const std::uint8_t> LinearLevel(const ChunkPicture& picture, const PictureLevel& level,
                                          std::span<const std::uint8_t> raw, std::vector<std::uint8_t>& buffer) {
  if (level.pitch != level.rowBytes) {
    buffer.resize(static_cast<std::size_t>(level.size));
    PackLevel(level, raw, buffer.data());
    return buffer;
  }
  const auto stored = raw.subspan(static_cast<std::size_t>(level.offset), static_cast<std::size_t>(level.size));
  const FormatInfo& info = *FindFormat(picture.format);
  if (!picture.swizzled() || info.blocks) return stored;
  buffer = Unswizzle(stored, static_cast<std::uint32_t>(level.width), static_cast<std::uint32_t>(level.height),
                     static_cast<std::uint32_t>(level.depth), info.texelBytes);
  return buffer;
}

}  // namespace

// Answers which bytes of the chunk have to be read for its picture, and refuses a bad picture,
// level or size before that read is made.
ChunkFields PictureDataOf(const ChunkPicture& picture, const ChunkFields& chunk, std::optional<int> decodedLevel) {
  if (FieldsOf(picture.kind).compressedBitmaps) {
    // A stream, read whole: what it holds is checked as it is inflated.
    const PictureLayout layout = LayoutOf(picture);
    // The raw size is the length of the compressed stream here, so it says nothing about face
    // strides and is kept out of the layout.
    if (decodedLevel) (void)DecodedSizeOf(picture, layout, *decodedLevel);
    return chunk;
  }
  const PictureLayout layout = LayoutOf(picture, chunk.rawSize);
  if (decodedLevel) (void)DecodedSizeOf(picture, layout, *decodedLevel);
  RequireRawHolds(picture, layout, chunk.rawSize);
  ChunkFields needed = chunk;
  // Cuts off what lies past the picture: a flat 64x64 DXT1 picture with 6 mips needs 2744 bytes of
  // a padded 2816. The span was just found to be no larger than the 32-bit raw size, so the cast
  // loses nothing.
  needed.rawSize = static_cast<std::uint32_t>(layout.span);
  return needed;
}

std::vector<std::uint8_t> LinearData(const ChunkPicture& picture, const PictureLayout& layout,
                                     std::span<const std::uint8_t> raw) {
  // `layout` must be the one made for this raw data, as its offsets are used to index it.
  RequireRawHolds(picture, layout, static_cast<std::int64_t>(raw.size()));
  std::vector<std::uint8_t> linear(static_cast<std::size_t>(layout.size));
  std::vector<std::uint8_t> buffer;
  for (const PictureLevel& level : layout.stored) {
    const auto texels = LinearLevel(picture, level, raw, buffer);
    // Reading at offset and writing at packed is what drops the padding between faces: with a
    // chain of 2744 and a stride of 2816, face 1 moves from 2816 to 2744.
    std::copy(texels.begin(), texels.end(), linear.begin() + level.packed);
  }
  return linear;
}

namespace {

// Level `mip` of raw data laid out for the picture (LaidOut), decoded.
DecodedPicture DecodeLaidOut(const ChunkPicture& picture, std::span<const std::uint8_t> raw, int mip) {
  // The stride is worked out again from the length, so `raw` must be whole or cut to the layout's
  // span. Any other cut of a padded cube would shift its faces.
  const PictureLayout layout = LayoutOf(picture, static_cast<std::int64_t>(raw.size()));
  const DecodedSize size = DecodedSizeOf(picture, layout, mip);
  RequireRawHolds(picture, layout, static_cast<std::int64_t>(raw.size()));
  DecodedPicture decoded;
  decoded.width = size.width;
  decoded.height = size.height;
  // Each face's level, its slices one after another, decoded on its own and then placed: the
  // faces, or the slices of one face, side by side. A single part is the picture itself.
  std::vector<std::uint8_t> buffer;
  int left = 0;
  for (const PictureLevel& level : layout.stored) {
    if (level.level != mip) continue;
    std::vector<std::uint8_t> rgba = DecodeLevel(picture.format, LinearLevel(picture, level, raw, buffer), level.width,
                                                 level.height, level.depth);
    if (level.width == decoded.width) {  // one face of one slice
      decoded.rgba = std::move(rgba);
      break;
    }
    // Allocated at the first part; later faces go into the same pixels.
    if (decoded.rgba.empty()) decoded.rgba.resize(static_cast<std::size_t>(decoded.width) * decoded.height * 4);
    const auto partRow = static_cast<std::size_t>(level.width) * 4;
    const auto slice = partRow * static_cast<std::size_t>(level.height);
    // `left` is not reset between faces, so it runs on over slices and faces alike.
    for (int z = 0; z < level.depth; ++z, left += level.width) {
      for (int y = 0; y < decoded.height; ++y) {
        // The sum in brackets counts texels, the 4 turns it into bytes. In a 64x64 cube, row 1 of
        // face 2 has left = 128 and goes to (384 + 128) * 4 = 2048.
        std::memcpy(decoded.rgba.data() + (static_cast<std::size_t>(y) * decoded.width + left) * 4,
                    rgba.data() + slice * z + static_cast<std::size_t>(y) * partRow, partRow);
      }
    }
  }
  return decoded;
}

}  // namespace

DecodedPicture DecodeChunkPicture(const ChunkPicture& picture, std::span<const std::uint8_t> stored, int mip) {
  // Held in a local so that its bytes last until the decoding is done.
  const LaidOutRaw raw = LaidOut(picture, stored);
  return DecodeLaidOut(picture, raw.bytes, mip);
}

namespace {

// Sums of the texels that fall on each pixel of a row of the scaled picture, as whole rows of the
// picture arrive top to bottom; a finished row of pixels is written out.
class ScaledRows {
 public:
  // Each pixel of the scaled row has five sums, and a single row of them is enough because the
  // rows arrive in order.
  ScaledRows(int width, int height, int toWidth, int toHeight)
      : width_(width), height_(height), out_{toWidth, toHeight, std::vector<std::uint8_t>(
                                                                    static_cast<std::size_t>(toWidth) * toHeight * 4)},
        sums_(static_cast<std::size_t>(toWidth) * 5) {}

  // Row `y` of the picture, `width` RGBA texels.
  void Add(int y, const std::uint8_t* row) {
    // Rounds down, so neighbouring rows share a pixel row: from 100 rows to 40, rows 0 to 2 fall
    // on row 0, rows 3 and 4 on row 1. Rows must not go back, or a finished pixel row would be
    // overwritten.
    const int to = static_cast<int>(std::int64_t{y} * out_.height / height_);
    // The sums belong to the row before, so they are written out before row_ changes. On the first
    // call row_ is -1 and Flush does nothing.
    if (to != row_) Flush();
    row_ = to;
    for (int x = 0; x < width_; ++x) {
      const std::uint8_t* c = row + 4 * static_cast<std::size_t>(x);
      std::uint64_t* sum = &sums_[5 * static_cast<std::size_t>(std::int64_t{x} * out_.width / width_)];
      // Weighting keeps the colour of transparent texels from bleeding into the average.
      sum[0] += std::uint64_t{c[0]} * c[3];  // colour weighted by alpha
      sum[1] += std::uint64_t{c[1]} * c[3];
      sum[2] += std::uint64_t{c[2]} * c[3];
      sum[3] += c[3];
      sum[4] += 1;
    }
  }

  DecodedPicture Finish() {
    // The last row has no successor to push it out. The picture is then moved away, so the object
    // is spent after this.
    Flush();
    return std::move(out_);
  }

 private:
  void Flush() {
    if (row_ < 0) return;
    for (int x = 0; x < out_.width; ++x) {
      std::uint64_t* sum = &sums_[5 * static_cast<std::size_t>(x)];
      std::uint8_t* pixel = &out_.rgba[(static_cast<std::size_t>(row_) * out_.width + x) * 4];
      // A pixel no texel fell on keeps its zeros, and the division by the count is avoided.
      if (sum[4] != 0) {
        // Divides by the summed alpha, rounding to nearest. An opaque red texel and a fully
        // transparent green one give red (65025 + 127) / 255 = 255, green 0, and an alpha of (255
        // + 1) / 2 = 128. With no alpha at all the colour is 0.
        for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::uint8_t>(sum[3] == 0 ? 0 : (sum[c] + sum[3] / 2) / sum[3]);
        pixel[3] = static_cast<std::uint8_t>((sum[3] + sum[4] / 2) / sum[4]);
      }
      // Cleared for the next row, which adds to the same sums.
      std::fill(sum, sum + 5, 0);
    }
  }

  // The size of the incoming picture; out_ carries the size it is scaled to.
  int width_, height_;
  DecodedPicture out_;
  std::vector<std::uint64_t> sums_;  // r, g, b weighted, alpha, texels: for each pixel of the row
  // -1 until the first row arrives.
  int row_ = -1;
};

}  // namespace

DecodedPicture ChunkPreview(const ChunkPicture& picture, std::span<const std::uint8_t> stored, int largest) {
  const LaidOutRaw laidOut = LaidOut(picture, stored);
  const std::span<const std::uint8_t> raw = laidOut.bytes;
  const PictureLayout layout = LayoutOf(picture, static_cast<std::int64_t>(raw.size()));
  const DecodedSize size = DecodedSizeOf(picture, layout, 0);
  RequireRawHolds(picture, layout, static_cast<std::int64_t>(raw.size()));
  if (size.width <= largest && size.height <= largest) return DecodeLaidOut(picture, raw, 0);
  const int longest = std::max(size.width, size.height);
  const int toWidth = std::max(1, static_cast<int>(std::int64_t{size.width} * largest / longest));
  const int toHeight = std::max(1, static_cast<int>(std::int64_t{size.height} * largest / longest));
  ScaledRows scaled(size.width, size.height, toWidth, toHeight);
  const PictureLevel& top = layout.stored.front();
  if (layout.faces != 1 || top.depth != 1) {  // faces or slices side by side: decoded whole
    const DecodedPicture whole = DecodeLaidOut(picture, raw, 0);
    for (int y = 0; y < whole.height; ++y) scaled.Add(y, whole.rgba.data() + static_cast<std::size_t>(y) * whole.width * 4);
    return scaled.Finish();
  }
  // Rows at a pitch are packed a band at a time, not the whole level at once.
  const bool pitched = top.pitch != top.rowBytes;
  std::vector<std::uint8_t> buffer, packedBand;
  const std::span<const std::uint8_t> texels = pitched ? raw : LinearLevel(picture, top, raw, buffer);
  const FormatInfo& info = *FindFormat(picture.format);
  // Four rows at a time: one row of blocks, or four rows of texels.
  const auto bandBytes = info.blocks ? static_cast<std::size_t>((top.width + 3) / 4) * info.texelBytes
                                     : static_cast<std::size_t>(top.width) * info.texelBytes * 4;
  for (int y = 0; y < top.height; y += 4) {
    const int rows = std::min(4, top.height - y);
    const std::size_t at = static_cast<std::size_t>(y / 4) * bandBytes;
    const std::size_t count = info.blocks ? bandBytes : static_cast<std::size_t>(top.width) * info.texelBytes * rows;
    std::span<const std::uint8_t> bandTexels;
    if (pitched) {
      PictureLevel band = top;
      band.offset = top.offset + std::int64_t{y} * top.pitch;
      band.rows = rows;
      packedBand.resize(count);
      PackLevel(band, raw, packedBand.data());
      bandTexels = packedBand;
    } else {
      bandTexels = texels.subspan(at, count);
    }
    const std::vector<std::uint8_t> band = DecodeLevel(picture.format, bandTexels, top.width, rows, 1);
    for (int r = 0; r < rows; ++r) scaled.Add(y + r, band.data() + static_cast<std::size_t>(r) * top.width * 4);
  }
  return scaled.Finish();
}

std::vector<std::uint8_t> ChunkPng(const ChunkPicture& picture, std::span<const std::uint8_t> raw, int mip) {
  const DecodedPicture decoded = DecodeChunkPicture(picture, raw, mip);
  return EncodePng(decoded.rgba, decoded.width, decoded.height);
}

// Works on stored levels without decoding them, so the limit on decoded size does not apply, and a
// picture too large for a PNG can still be written.
std::vector<std::uint8_t> ChunkDds(const ChunkPicture& picture, std::span<const std::uint8_t> stored) {
  const LaidOutRaw laidOut = LaidOut(picture, stored);
  const std::span<const std::uint8_t> raw = laidOut.bytes;
  const PictureLayout layout = LayoutOf(picture, static_cast<std::int64_t>(raw.size()));
  RequireRawHolds(picture, layout, static_cast<std::int64_t>(raw.size()));
  const bool packed = layout.span == layout.size;  // no face padding to leave out
  // The bytes already have the packed, linear order a DDS wants, so the copy LinearData would make
  // is spared.
  if (packed && (!picture.swizzled() || FindFormat(picture.format)->blocks)) return EncodeDds(picture, layout, raw);
  // Padded faces or swizzled texels are put in order first.
  return EncodeDds(picture, layout, LinearData(picture, layout, raw));
}

}  // namespace sablewren
