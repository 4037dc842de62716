// One level's texels decoded to 8-bit RGBA.
#include "pictures/PictureDecode.h"

#include <squish.h>

#include <algorithm>
#include <cstring>

#include "file/MapError.h"
#include "pictures/PictureFormat.h"

namespace sablewren {

namespace {

using namespace PictureFormatCode;

// Turns one unswizzled level into 8-bit RGBA. DecodeLevel looks the format up first, then either
// passes each slice of a block format to DecompressBlocks or runs Texel over every texel of the
// others. Nothing is kept between calls. The length of the data is not compared with the
// dimensions, so the caller must pass a whole level.
struct Rgba {
  std::uint8_t r, g, b, a;
};

// 16-bit texels are read low byte first: bytes 00 F8 make the word 0xF800, whose red is 31 and
// widens to 255. A format not listed gives transparent black.
Rgba Texel(std::uint16_t format, const std::uint8_t* t) {
  // The 16-bit formats' texel; a 1-byte texel has no second byte to read.
  auto word16 = [t] { return unsigned{t[0]} | unsigned{t[1]} << 8; };
  unsigned word = 0;
  switch (format) {
    case kR5G6B5:
    case kA1R5G5B5:
    case kA4R4G4B4: word = word16(); break;
    default: break;
  }
  switch (format) {
    case kA8: return {255, 255, 255, t[0]};
    case kY8: return {t[0], t[0], t[0], 255};
    case kAY8: return {t[0], t[0], t[0], t[0]};
    case kA8Y8: return {t[0], t[0], t[0], t[1]};
    case kR5G6B5: return {Widen(word >> 11, 5), Widen((word >> 5) & 0x3F, 6), Widen(word & 0x1F, 5), 255};
    case kA1R5G5B5:
      return {Widen((word >> 10) & 0x1F, 5), Widen((word >> 5) & 0x1F, 5), Widen(word & 0x1F, 5),
              static_cast<std::uint8_t>((word & 0x8000) != 0 ? 255 : 0)};
    case kA4R4G4B4:
      return {Widen((word >> 8) & 0xF, 4), Widen((word >> 4) & 0xF, 4), Widen(word & 0xF, 4), Widen(word >> 12, 4)};
    // Stored blue first, so red comes from the third byte; the fourth is ignored here and is alpha
    // in the next case.
    case kX8R8G8B8: return {t[2], t[1], t[0], 255};
    case kA8R8G8B8: return {t[2], t[1], t[0], t[3]};
    default: return {0, 0, 0, 0};
  }
}

// Whatever is neither DXT1 nor DXT3 counts as DXT5, so call this only for block formats.
int SquishFlags(std::uint16_t format) {
  return format == kDXT1 ? squish::kDxt1 : format == kDXT3 ? squish::kDxt3 : squish::kDxt5;
}

// One slice's DXT blocks decoded block by block on this thread (the DXT library's own image loop
// starts a team of threads for every call, which fights the callers' own workers).
void DecompressBlocks(std::uint8_t* rgba, int width, int height, const std::uint8_t* blocks, int blockBytes, int flags) {
  const int columns = (width + 3) / 4;
  for (int by = 0; by < (height + 3) / 4; ++by) {
    for (int bx = 0; bx < columns; ++bx) {
      // The library writes all 16 texels even at the picture's edge, so they land here first and
      // only those inside are copied. At width 6 the second column copies 2 texels a row.
      std::uint8_t texels[16 * 4];
      squish::Decompress(texels, blocks + (static_cast<std::size_t>(by) * columns + bx) * blockBytes, flags);
      for (int py = 0; py < 4 && by * 4 + py < height; ++py) {
        const int across = std::min(4, width - bx * 4);
        std::memcpy(rgba + (static_cast<std::size_t>(by * 4 + py) * width + bx * 4) * 4, texels + 16 * py,
                    static_cast<std::size_t>(across) * 4);
      }
    }
  }
}

}  // namespace

// The value must fit in `bits`, since higher bits would be smeared down into the result. For 5
// bits, 10110 becomes 10110000, then its top bits fill the gap: 10110101.
std::uint8_t Widen(unsigned value, int bits) {
  unsigned wide = value << (8 - bits);
  for (int shift = bits; shift < 8; shift += bits) wide |= wide >> shift;
  return static_cast<std::uint8_t>(wide);
}

std::vector<std::uint8_t> DecodeLevel(std::uint16_t format, std::span<const std::uint8_t> data, int width, int height,
                                      int depth) {
  const FormatInfo* info = FindFormat(format);
  if (info == nullptr || !info->showable) {
    throw MapError("A PNG cannot show its format, " + FormatName(format) + ": extract it to a .dds file.");
  }
  const auto texels = static_cast<std::size_t>(width) * height;
  std::vector<std::uint8_t> rgba(texels * 4 * static_cast<std::size_t>(depth));
  if (info->blocks) {
    // For a block format `texelBytes` is the size of a block. Partial blocks count whole: 10x6
    // texels at 8 bytes a block take 3 * 2 * 8 = 48 bytes.
    const auto slice = static_cast<std::size_t>((width + 3) / 4) * ((height + 3) / 4) * info->texelBytes;
    for (int z = 0; z < depth; ++z) {
      DecompressBlocks(rgba.data() + texels * 4 * z, width, height, data.data() + slice * z, info->texelBytes, SquishFlags(format));
    }
    return rgba;
  }
  const auto step = static_cast<std::size_t>(info->texelBytes);
  for (std::size_t i = 0; i < texels * depth; ++i) {
    const Rgba c = Texel(format, data.data() + i * step);
    rgba[4 * i] = c.r;
    rgba[4 * i + 1] = c.g;
    rgba[4 * i + 2] = c.b;
    rgba[4 * i + 3] = c.a;
  }
  return rgba;
}

}  // namespace sablewren
