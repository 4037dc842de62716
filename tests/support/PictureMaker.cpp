// Known pictures stored in each bitmap format.
#include "PictureMaker.h"

#include <squish.h>

#include <algorithm>
#include <stdexcept>

namespace sablewren {

namespace {

// Format codes, written out here on their own.
enum : std::uint16_t {
  A8 = 0, Y8 = 1, AY8 = 2, A8Y8 = 3, R5G6B5 = 6, A1R5G5B5 = 8, A4R4G4B4 = 9, X8R8G8B8 = 10, A8R8G8B8 = 11,
  DXT1 = 14, DXT3 = 15, DXT5 = 16
};

// Gives the whole bytes one texel takes. The DXT formats throw, as they are stored in 4 × 4
// blocks: StoreTexels handles them before it gets here, while a linear DXT picture asked of Made
// ends in this exception.
int TexelBytes(std::uint16_t format) {
  switch (format) {
    case A8: case Y8: case AY8: return 1;
    case A8Y8: case R5G6B5: case A1R5G5B5: case A4R4G4B4: return 2;
    case X8R8G8B8: case A8R8G8B8: return 4;
    default: throw std::invalid_argument("not a texel format of the maker");
  }
}

std::uint8_t Grey(const std::uint8_t* p) { return p[1]; }  // the green channel stands for grey

// Moves the value to the top of the byte, then fills the low bits with copies of it, so that full
// scale stays 255 and zero stays 0. The 5-bit 22 (10110) becomes 176, then 176 | 5 = 181. `bits`
// must be at least 1, or the loop would not advance.
std::uint8_t Widen(unsigned v, int bits) {
  unsigned wide = v << (8 - bits);
  for (int s = bits; s < 8; s += bits) wide |= wide >> s;
  return static_cast<std::uint8_t>(wide);
}

}  // namespace

KnownPicture TestPicture(int width, int height, int seed) {
  // Red across, green down: every pixel a colour of its own. Blue and alpha vary with the seed.
  KnownPicture p{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* t = &p.rgba[4 * (static_cast<std::size_t>(y) * width + x)];
      // Spreads 0 to 255 over the width, so columns differ up to a width of 256. The max keeps a
      // picture one pixel wide from dividing by zero.
      t[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
      t[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
      // Constant over each 4 × 4 square, and wraps past 255: with seed 0, the pixel (5, 0) gets (1
      // ^ 0) * 24 = 24.
      t[2] = static_cast<std::uint8_t>(seed * 67 + ((x / 4) ^ (y / 4)) * 24);
      // Falls along the diagonal to 64 at the far corner, so it crosses the one-bit alpha
      // threshold of 128. For 8 × 4 and seed 1 it starts at 255 - 191 / 11 = 238.
      t[3] = static_cast<std::uint8_t>(255 - (x + y + seed) * 191 / std::max(1, width + height - 2 + seed));
    }
  }
  return p;
}

// Interleaves the bits of x and y from the lowest up, x first; once the shorter side has no bits
// left, the longer side's follow one another. In 8 × 4, (5, 2) gives 1 + 8 + 16 = 25. Both sides
// must be powers of two for the indices to stay within the level: in 3 × 2, (2, 1) gives 6, past
// the six texels.
std::uint32_t TestSwizzle(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
  std::uint32_t xBits = 0, yBits = 0;
  while ((1u << xBits) < width) ++xBits;
  while ((1u << yBits) < height) ++yBits;
  std::uint32_t index = 0;
  int out = 0;
  for (std::uint32_t b = 0; b < std::max(xBits, yBits); ++b) {
    if (b < xBits) index |= ((x >> b) & 1u) << out++;
    if (b < yBits) index |= ((y >> b) & 1u) << out++;
  }
  return index;
}

std::vector<std::uint8_t> StoreTexels(std::uint16_t format, const KnownPicture& picture, bool swizzled) {
  // DXT is in blocks whatever `swizzled` says. Sides are rounded up to whole blocks, so even a 1 ×
  // 1 level takes 8 bytes in DXT1 and 16 in the others.
  if (format == DXT1 || format == DXT3 || format == DXT5) {
    const int flags = format == DXT1 ? squish::kDxt1 : format == DXT3 ? squish::kDxt3 : squish::kDxt5;
    std::vector<std::uint8_t> blocks(static_cast<std::size_t>(squish::GetStorageRequirements(picture.width, picture.height, flags)));
    squish::CompressImage(picture.rgba.data(), picture.width, picture.height, blocks.data(), flags);
    return blocks;
  }
  const int bytes = TexelBytes(format);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(picture.width) * picture.height * bytes);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = &picture.rgba[4 * (static_cast<std::size_t>(y) * picture.width + x)];
      const std::size_t index = swizzled ? TestSwizzle(x, y, picture.width, picture.height)
                                         : static_cast<std::size_t>(y) * picture.width + x;
      std::uint8_t* t = &out[index * bytes];
      // Used by the packed 16-bit formats alone; the other cases write their bytes directly.
      unsigned word = 0;
      switch (format) {
        case A8: t[0] = p[3]; break;
        case Y8: t[0] = Grey(p); break;
        case AY8: t[0] = Grey(p); break;
        case A8Y8: t[0] = Grey(p); t[1] = p[3]; break;
        // Drops the low bits of each channel without rounding: (255, 128, 8) packs to 31 << 11 |
        // 32 << 5 | 1 = 0xFC01.
        case R5G6B5: word = (p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3); break;
        case A1R5G5B5: word = (p[3] >= 128 ? 0x8000u : 0u) | (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3); break;
        case A4R4G4B4: word = (p[3] >> 4) << 12 | (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4); break;
        case X8R8G8B8: t[0] = p[2]; t[1] = p[1]; t[2] = p[0]; t[3] = 0xA5; break;  // X: anything
        case A8R8G8B8: t[0] = p[2]; t[1] = p[1]; t[2] = p[0]; t[3] = p[3]; break;
        default: break;
      }
      // The low byte goes first. A8Y8 also has two bytes but has written them already, and the
      // zero `word` would wipe them.
      if (bytes == 2 && format != A8Y8) {
        t[0] = static_cast<std::uint8_t>(word);
        t[1] = static_cast<std::uint8_t>(word >> 8);
      }
    }
  }
  return out;
}

KnownPicture AsStored(std::uint16_t format, const KnownPicture& picture) {
  KnownPicture kept = picture;
  for (std::size_t i = 0; i < kept.rgba.size(); i += 4) {
    std::uint8_t* p = &kept.rgba[i];
    const std::uint8_t grey = Grey(p);
    // Each case must mirror the one in StoreTexels: the same bits dropped, and a fixed value for
    // what was not stored. A8R8G8B8 and DXT fall to the default and come back unchanged.
    switch (format) {
      case A8: p[0] = p[1] = p[2] = 255; break;
      case Y8: p[0] = p[1] = p[2] = grey; p[3] = 255; break;
      case AY8: p[0] = p[1] = p[2] = p[3] = grey; break;
      case A8Y8: p[0] = p[1] = p[2] = grey; break;
      // Red 100 is kept as 12 and comes back as 99; green, with one bit more, is kept as 25 and
      // comes back as 101.
      case R5G6B5: p[0] = Widen(p[0] >> 3, 5); p[1] = Widen(p[1] >> 2, 6); p[2] = Widen(p[2] >> 3, 5); p[3] = 255; break;
      case A1R5G5B5:
        p[0] = Widen(p[0] >> 3, 5); p[1] = Widen(p[1] >> 3, 5); p[2] = Widen(p[2] >> 3, 5); p[3] = p[3] >= 128 ? 255 : 0;
        break;
      case A4R4G4B4:
        for (int c = 0; c < 4; ++c) p[c] = Widen(p[c] >> 4, 4);
        break;
      case X8R8G8B8: p[3] = 255; break;
      default: break;
    }
  }
  return kept;
}

KnownPicture PictureOf(const PictureSpec& spec, int face, int level) {
  // Sides halve with each level but stop at 1: level 3 of 8 × 4 is 1 × 1. The seed differs for
  // every face and level while levels stay below 16, so a mixed-up face or level shows; face 2,
  // level 1 has seed 34.
  return TestPicture(std::max(spec.width >> level, 1), std::max(spec.height >> level, 1), 1 + face * 16 + level);
}

namespace {

// `texels` (rows of `width` texels of `bytes` each) with each row at a pitch of 16 texels' multiple.
std::vector<std::uint8_t> AtLinearPitch(const std::vector<std::uint8_t>& texels, int width, int bytes) {
  const std::size_t row = static_cast<std::size_t>(width) * bytes;
  // A width of 20 with 2-byte texels has rows of 40 bytes at a pitch of 64.
  const std::size_t pitch = static_cast<std::size_t>((width + 15) / 16 * 16) * bytes;
  std::vector<std::uint8_t> out(texels.size() / row * pitch, 0xCD);
  for (std::size_t r = 0; r < texels.size() / row; ++r) std::copy_n(texels.begin() + r * row, row, out.begin() + r * pitch);
  return out;
}

PictureSpec Made(std::uint16_t format, std::uint16_t width, std::uint16_t height, std::uint16_t mipmaps, bool swizzled,
                 bool linear, std::uint16_t type, std::uint8_t depth) {
  // Filled by position, so the values must keep the order of PictureSpec's fields. Both byte
  // vectors start empty and grow below.
  PictureSpec spec{format, width, height, depth, type, mipmaps, swizzled, {}, {}, linear};
  const int faces = type == 2 ? 6 : 1;
  // As retail maps hold them: each cube face's chain padded to 128 bytes (256 for DXT1), the
  // whole raw data to 128.
  const std::size_t faceAlignment = format == DXT1 ? 256 : 128;
  for (int face = 0; face < faces; ++face) {
    // The full picture is level 0, so `mipmaps` of 2 stores three levels.
    for (int level = 0; level <= mipmaps; ++level) {
      // Only a 3D texture has slices, and their number halves with the level too. Its `face` stays
      // 0, so `face + z` below gives each slice a picture of its own.
      const int slices = type == 1 ? std::max(depth >> level, 1) : 1;
      for (int z = 0; z < slices; ++z) {
        const KnownPicture known = PictureOf(spec, face + z, level);
        const std::vector<std::uint8_t> texels = StoreTexels(format, known, swizzled);
        const std::vector<std::uint8_t> stored = linear ? AtLinearPitch(texels, known.width, TexelBytes(format)) : texels;
        spec.raw.insert(spec.raw.end(), stored.begin(), stored.end());
        spec.packed.insert(spec.packed.end(), texels.begin(), texels.end());
      }
    }
    // Rounds up with zero bytes: an 8 × 8 DXT1 face of 32 bytes fills 256. `packed` gets no such
    // padding.
    if (faces > 1) spec.raw.resize((spec.raw.size() + faceAlignment - 1) / faceAlignment * faceAlignment);
  }
  spec.raw.resize((spec.raw.size() + 127) / 128 * 128);
  return spec;
}

}  // namespace

PictureSpec MakePicture(std::uint16_t format, std::uint16_t width, std::uint16_t height, std::uint16_t mipmaps,
                        bool swizzled, std::uint16_t type, std::uint8_t depth) {
  return Made(format, width, height, mipmaps, swizzled, false, type, depth);
}

PictureSpec MakeLinearPicture(std::uint16_t format, std::uint16_t width, std::uint16_t height, std::uint16_t mipmaps,
                              std::uint16_t type, std::uint8_t depth) {
  return Made(format, width, height, mipmaps, false, true, type, depth);
}

ChunkPicture PictureFor(const PictureSpec& spec) {
  ChunkPicture p;
  p.width = spec.width;
  p.height = spec.height;
  p.depth = spec.depth;
  p.type = spec.type;
  p.format = spec.format;
  // Gives 0x9 for a swizzled picture and 0x11 for a linear one.
  p.flags = static_cast<std::uint16_t>(0x1 | (spec.swizzled ? 0x8 : 0) | (spec.linear ? 0x10 : 0));
  p.mipmaps = spec.mipmaps;
  return p;
}

}  // namespace sablewren
