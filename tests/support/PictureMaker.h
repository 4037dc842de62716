// Known pictures stored in each bitmap format, for the map builder: the texel layouts written out
// here from the formats' own bit layouts (not taken from the core), DXT by the DXT library's
// encoder, and the Xbox's swizzled order where asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pictures/ChunkPicture.h"

namespace sablewren {

struct KnownPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // r, g, b, a a pixel, row by row
};

// A picture of distinct colours and alphas; `seed` makes another.
[[nodiscard]] KnownPicture TestPicture(int width, int height, int seed = 0);

// The texels of `picture` stored in `format` (linear order, or swizzled), as a level of a chunk.
[[nodiscard]] std::vector<std::uint8_t> StoreTexels(std::uint16_t format, const KnownPicture& picture, bool swizzled);

// What decoding the stored texels gives exactly: the picture as the format keeps it (the bits it
// drops dropped, then widened by repeating them; the channels it has not, as defined). DXT's own
// rounding is not modelled: compare DXT within its tolerance.
[[nodiscard]] KnownPicture AsStored(std::uint16_t format, const KnownPicture& picture);

// Where the swizzled order keeps (x, y) of a width × height level, worked out here on its own.
[[nodiscard]] std::uint32_t TestSwizzle(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);

// A chunk's picture and the raw data that holds it: the full picture and `mipmaps` smaller ones
// (each face's, one face after another for a cube map), each a TestPicture of its own, laid out as
// retail maps hold them: a cube face's chain padded to 128 bytes (256 for DXT1), the whole to 128.
struct PictureSpec {
  std::uint16_t format = 11;  // A8R8G8B8
  std::uint16_t width = 8;
  std::uint16_t height = 4;
  std::uint8_t depth = 1;
  std::uint16_t type = 0;  // 0 2D, 1 3D, 2 cube
  std::uint16_t mipmaps = 0;
  bool swizzled = false;
  std::vector<std::uint8_t> raw;     // as a chunk holds it, padded
  std::vector<std::uint8_t> packed;  // every level right after the one before, as a DDS holds it
  bool linear = false;  // flag 0x10: each row of texels at a pitch of a multiple of 16 texels
};

// The picture with its raw data made: every face's every level stored in turn. For a 3D texture, the
// slices of a level are TestPictures one after another (never swizzled here).
[[nodiscard]] PictureSpec MakePicture(std::uint16_t format, std::uint16_t width, std::uint16_t height,
                                      std::uint16_t mipmaps = 0, bool swizzled = false, std::uint16_t type = 0,
                                      std::uint8_t depth = 1);

// The same, linear (flag 0x10), as retail maps hold such pictures: each row of texels of each
// level and slice at a pitch of its width rounded up to 16 texels, the bytes past a row's texels
// 0xCD here (they are no texels, so that reading them shows).
[[nodiscard]] PictureSpec MakeLinearPicture(std::uint16_t format, std::uint16_t width, std::uint16_t height,
                                            std::uint16_t mipmaps = 0, std::uint16_t type = 0, std::uint8_t depth = 1);

// The known picture MakePicture stored as level `level` of face (or slice) `face`.
[[nodiscard]] KnownPicture PictureOf(const PictureSpec& spec, int face, int level);

// The chunk's picture fields a made picture stands for (flags 0x1, with 0x8 where it is swizzled
// and 0x10 where it is linear).
[[nodiscard]] ChunkPicture PictureFor(const PictureSpec& spec);

}  // namespace sablewren
