// A chunk's picture: the swizzled order worked out by hand, every format decoding to the known
// picture stored in it, mipmaps, cube maps and 3D textures side by side, sizes that do not fit,
// and the DDS header.
#include <gtest/gtest.h>
#include <squish.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <tuple>

#include "pictures/DdsHeader.h"
#include "pictures/DxtRefine.h"
#include "pictures/PictureData.h"
#include "file/MapError.h"
#include "MapErrorOf.h"
#include "pictures/PictureFormat.h"
#include "MapBuilder.h"
#include "PictureMaker.h"
#include "pictures/PictureDecode.h"
#include "pictures/PictureEncode.h"
#include "pictures/PictureFiles.h"
#include "pictures/PictureImport.h"
#include "pictures/PictureInput.h"
#include "pictures/StoredRaw.h"
#include "pictures/Swizzle.h"
#include "RunProgram.h"
#include "TempFolder.h"
#include "WriterLayouts.h"

using namespace sablewren;

namespace {

// Reads a little-endian word. The last byte is widened to an unsigned 32-bit value before its
// shift, because a plain byte is promoted to int, where a shift by 24 can reach the sign bit. The
// caller must leave four bytes from `at` on.
std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

// DXT as DirectX defines it, written out here on its own: the two 5:6:5 colours widened exactly,
// the two between them at a third and two thirds (or, for DXT1 with colour 0 ≤ colour 1, the one
// halfway and transparent black), and DXT3's explicit or DXT5's interpolated alpha.
std::array<std::array<double, 4>, 16> ReferenceBlock(const std::uint8_t* b, std::uint16_t format) {
  // Format 14 is DXT1, whose 8-byte block is colour alone. DXT3 (15) and DXT5 (16) have 16-byte
  // blocks with 8 bytes of alpha in front, so their colour half starts at byte 8.
  const std::uint8_t* colour = format == 14 ? b : b + 8;
  const unsigned c0 = colour[0] | colour[1] << 8, c1 = colour[2] | colour[3] << 8;
  auto rgb = [](unsigned c) {
    return std::array<double, 3>{(c >> 11) * 255.0 / 31, ((c >> 5) & 63) * 255.0 / 63, (c & 31) * 255.0 / 31};
  };
  const auto a = rgb(c0), z = rgb(c1);
  std::array<std::array<double, 4>, 4> palette{};
  // The order of the two colours chooses the mode in DXT1 only. DXT3 and DXT5 carry their own
  // alpha, so they always have four colours, even where colour 0 is the smaller.
  const bool threeColours = format == 14 && c0 <= c1;
  for (int i = 0; i < 3; ++i) {
    palette[0][i] = a[i];
    palette[1][i] = z[i];
    palette[2][i] = threeColours ? (a[i] + z[i]) / 2 : (2 * a[i] + z[i]) / 3;
    palette[3][i] = threeColours ? 0 : (a[i] + 2 * z[i]) / 3;
  }
  for (auto& p : palette) p[3] = 255;
  if (threeColours) palette[3][3] = 0;
  std::array<std::array<double, 4>, 16> texels{};
  // Sixteen indices of two bits, texel 0 in the lowest bits, row by row. An index byte of 0xE4 is
  // 11 10 01 00 in binary, so its four texels from left to right take colours 0, 1, 2 and 3.
  const std::uint32_t indices = colour[4] | colour[5] << 8 | colour[6] << 16 | std::uint32_t{colour[7]} << 24;
  for (int t = 0; t < 16; ++t) texels[t] = palette[(indices >> (2 * t)) & 3];
  if (format == 15) {
    // Four bits of alpha a texel, the low half of a byte first. The 15 steps are stretched to 255,
    // so a stored 8 is 136.
    for (int t = 0; t < 16; ++t) texels[t][3] = ((b[t / 2] >> (4 * (t % 2))) & 15) * 255.0 / 15;
  } else if (format == 16) {
    // Two end points, then 48 bits with a three-bit index for each texel. With the first end point
    // larger, indices 2 to 7 are six steps between the two: for 255 and 0, index 2 is 6 * 255 / 7,
    // about 218.6. Otherwise 2 to 5 are four steps, and 6 and 7 are fixed at 0 and 255. Equal end
    // points fall in the second mode.
    const double a0 = b[0], a1 = b[1];
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= std::uint64_t{b[2 + i]} << (8 * i);
    for (int t = 0; t < 16; ++t) {
      const int k = static_cast<int>((bits >> (3 * t)) & 7);
      double alpha = 0;
      if (k == 0) alpha = a0;
      else if (k == 1) alpha = a1;
      else if (a0 > a1) alpha = ((8 - k) * a0 + (k - 1) * a1) / 7;
      else alpha = k == 6 ? 0 : k == 7 ? 255 : ((6 - k) * a0 + (k - 1) * a1) / 5;
      texels[t][3] = alpha;
    }
  }
  return texels;
}

// The largest difference of any channel between the decoded picture and the reference decoding.
double LargestDxtError(const std::vector<std::uint8_t>& decoded, const std::vector<std::uint8_t>& blocks,
                       std::uint16_t format, int width, int height) {
  const int blockBytes = format == 14 ? 8 : 16;
  double worst = 0;
  // Goes through whole blocks only, so width and height must be multiples of four; a partial block
  // at an edge would not be compared. Blocks are stored row by row, and texel t of a block stands
  // at column t % 4 and row t / 4 within it.
  for (int by = 0; by < height / 4; ++by) {
    for (int bx = 0; bx < width / 4; ++bx) {
      const auto ref = ReferenceBlock(&blocks[static_cast<std::size_t>((by * (width / 4) + bx) * blockBytes)], format);
      for (int t = 0; t < 16; ++t) {
        const std::size_t at = 4 * (static_cast<std::size_t>(by * 4 + t / 4) * width + bx * 4 + t % 4);
        for (int c = 0; c < 4; ++c) worst = std::max(worst, std::fabs(decoded[at + c] - ref[t][c]));
      }
    }
  }
  return worst;
}

}  // namespace

TEST(Swizzle, TheOrderWorkedOutByHand) {
  // 4 × 2: x0, y0, x1.
  const std::uint32_t four[2][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}};
  // 8 × 8: x0, y0, x1, y1, x2, y2.
  const std::uint32_t eight[8][8] = {{0, 1, 4, 5, 16, 17, 20, 21},     {2, 3, 6, 7, 18, 19, 22, 23},
                                     {8, 9, 12, 13, 24, 25, 28, 29},   {10, 11, 14, 15, 26, 27, 30, 31},
                                     {32, 33, 36, 37, 48, 49, 52, 53}, {34, 35, 38, 39, 50, 51, 54, 55},
                                     {40, 41, 44, 45, 56, 57, 60, 61}, {42, 43, 46, 47, 58, 59, 62, 63}};
  // 8 × 2, not square: x0, y0, then x's remaining bits in order.
  const std::uint32_t wide[2][8] = {{0, 1, 4, 5, 8, 9, 12, 13}, {2, 3, 6, 7, 10, 11, 14, 15}};
  // One pair of loops serves four shapes, the smaller ones guarded so that their tables are not
  // read past the end. Worked for 8 × 8 at x = 3, y = 5: the bits x0, y0, x1 and y2 are set, at
  // places 0, 1, 2 and 5, which makes 1 + 2 + 4 + 32 = 39, as the table has it.
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(SwizzledIndex(x, y, 0, 8, 8, 1), eight[y][x]) << x << "," << y;
      if (y < 2 && x < 4) {
        EXPECT_EQ(SwizzledIndex(x, y, 0, 4, 2, 1), four[y][x]) << x << "," << y;
      }
      if (y < 2) {
        EXPECT_EQ(SwizzledIndex(x, y, 0, 8, 2, 1), wide[y][x]) << x << "," << y;
      }
      EXPECT_EQ(SwizzledIndex(y % 2, x, 0, 2, 8, 1), (y % 2) + 2 * x);  // 2 × 8: y's bits follow x's one
    }
  }
  // 4 × 4 × 2: x0, y0, z0, x1, y1.
  EXPECT_EQ(SwizzledIndex(1, 0, 0, 4, 4, 2), 1u);
  // Each axis bit on its own shows its place: y0 is worth 2, z0 is 4 and x1 is 8. The last texel
  // has every bit set and must land on 31, the end of the 32 texels, which shows that no place is
  // left out.
  EXPECT_EQ(SwizzledIndex(0, 1, 0, 4, 4, 2), 2u);
  EXPECT_EQ(SwizzledIndex(0, 0, 1, 4, 4, 2), 4u);
  EXPECT_EQ(SwizzledIndex(2, 0, 0, 4, 4, 2), 8u);
  EXPECT_EQ(SwizzledIndex(3, 3, 1, 4, 4, 2), 31u);
}

// The sides are wider than high, higher than wide and far from square, because the swizzled order
// differs once one side runs out of bits. The comparison is exact: AsStored brings the known
// picture to what the format can hold before it is compared, so no tolerance is needed even for
// the 16-bit formats.
TEST(ChunkPicture, EveryTexelFormatDecodesToTheKnownPictureLinearOrSwizzled) {
  using namespace PictureFormatCode;
  for (const std::uint16_t format : {kA8, kY8, kAY8, kA8Y8, kR5G6B5, kA1R5G5B5, kA4R4G4B4, kX8R8G8B8, kA8R8G8B8}) {
    for (bool swizzled : {false, true}) {
      for (const auto& [width, height] : {std::pair{8, 4}, std::pair{4, 8}, std::pair{16, 2}}) {
        SCOPED_TRACE(FormatName(format) + (swizzled ? " swizzled " : " ") + std::to_string(width) + "x" +
                     std::to_string(height));
        const PictureSpec spec = MakePicture(format, static_cast<std::uint16_t>(width),
                                             static_cast<std::uint16_t>(height), 0, swizzled);
        const DecodedPicture decoded = DecodeChunkPicture(PictureFor(spec), spec.raw, 0);
        EXPECT_EQ(decoded.width, width);
        EXPECT_EQ(decoded.height, height);
        EXPECT_EQ(decoded.rgba, AsStored(format, PictureOf(spec, 0, 0)).rgba);
      }
    }
  }
}

TEST(ChunkPicture, DxtDecodesAsDirectXDefinesItAndIsNeverSwizzled) {
  for (const std::uint16_t format : {std::uint16_t{14}, std::uint16_t{15}, std::uint16_t{16}}) {
    for (bool flagged : {false, true}) {
      SCOPED_TRACE(FormatName(format) + (flagged ? " with the swizzle flag" : ""));
      const PictureSpec spec = MakePicture(format, 8, 8, 0, flagged);
      const DecodedPicture decoded = DecodeChunkPicture(PictureFor(spec), spec.raw, 0);
      // The reference keeps fractions while a decoder gives whole bytes and may round its steps
      // its own way, so three steps of 255 are allowed. That is far less than a wrong palette
      // entry or a misplaced block would give.
      EXPECT_LE(LargestDxtError(decoded.rgba, spec.raw, format, 8, 8), 3.0);
    }
  }
  // DXT1 with colour 0 ≤ colour 1: three colours and transparent black. DXT3 and DXT5 always four.
  for (const std::uint16_t format : {std::uint16_t{14}, std::uint16_t{15}, std::uint16_t{16}}) {
    std::vector<std::uint8_t> block(format == 14 ? 8 : 16, 0xFF);  // every alpha opaque
    std::uint8_t* colour = format == 14 ? block.data() : block.data() + 8;
    // Little-endian, the colours are 0x1000 and 0xF81F, so colour 0 is the smaller. The four index
    // bytes are four rows of texels: the first is index 3 throughout, 0xE4 and 0x1B run through
    // all four indices in opposite directions, and the last row is index 0.
    const std::uint8_t bytes[8] = {0x00, 0x10, 0x1F, 0xF8, 0xFF, 0xE4, 0x1B, 0x00};  // c0 < c1, indices 3 and 2 and 1
    std::copy(std::begin(bytes), std::end(bytes), colour);
    // With the end points equal, DXT5 is in its mode of fixed extremes, and the index bits, still
    // all ones from the fill, choose index 7, which is 255. The block is therefore opaque by its
    // alpha half, whatever its colour half says.
    if (format == 16) block[0] = block[1] = 255;
    ChunkPicture picture;
    picture.width = picture.height = 4;
    picture.format = format;
    const DecodedPicture decoded = DecodeChunkPicture(picture, block, 0);
    EXPECT_LE(LargestDxtError(decoded.rgba, block, format, 4, 4), 3.0) << FormatName(format);
    // The same colour bytes give two answers: DXT1 takes index 3 as transparent black, so the
    // alpha is 0, while DXT3 and DXT5 take it as a fourth colour and keep the alpha of 255 from
    // their own half.
    EXPECT_EQ(decoded.rgba[3], format == 14 ? 0 : 255) << FormatName(format);  // texel 0 has index 3
  }
}

TEST(ChunkPicture, MipmapsCubeMapsAndVolumesAreReadInTheirStoredOrder) {
  // Two mipmaps mean three levels, 8 × 4, 4 × 2 and 2 × 1: the full picture is not counted among
  // the mipmaps. Level 2 is therefore the last that can be asked for, and level 3 is refused by
  // name.
  const PictureSpec mips = MakePicture(PictureFormatCode::kA8R8G8B8, 8, 4, 2);
  for (int level = 0; level <= 2; ++level) {
    const DecodedPicture decoded = DecodeChunkPicture(PictureFor(mips), mips.raw, level);
    EXPECT_EQ(decoded.rgba, PictureOf(mips, 0, level).rgba) << level;
  }
  EXPECT_EQ(MapErrorOf([&] { (void)DecodeChunkPicture(PictureFor(mips), mips.raw, 3); }),
            "The chunk has no mip level 3: its levels are 0 to 2.");

  // Six faces side by side, each its own swizzled level.
  const PictureSpec cube = MakePicture(PictureFormatCode::kA8R8G8B8, 4, 4, 1, true, PictureTypeCode::kCube);
  // Level 1 of a 4 × 4 face is 2 × 2, and six of them side by side make 12 × 2. Reading a level
  // other than 0 shows that the step from one face to the next spans a face's whole chain and not
  // just the level shown.
  const DecodedPicture faces = DecodeChunkPicture(PictureFor(cube), cube.raw, 1);
  ASSERT_EQ(faces.width, 12);
  ASSERT_EQ(faces.height, 2);
  for (int face = 0; face < 6; ++face) {
    const KnownPicture expected = PictureOf(cube, face, 1);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 2; ++x) {
        for (int c = 0; c < 4; ++c) {
          // A row of the joined picture is 12 texels, and each face begins two texels after the
          // one before. The expected face is a picture of its own, with rows of two.
          EXPECT_EQ(faces.rgba[4 * (static_cast<std::size_t>(y) * 12 + face * 2 + x) + c],
                    expected.rgba[4 * (static_cast<std::size_t>(y) * 2 + x) + c]);
        }
      }
    }
  }

  const PictureSpec volume = MakePicture(PictureFormatCode::kA8R8G8B8, 4, 2, 0, false, PictureTypeCode::kVolume, 3);
  const DecodedPicture slices = DecodeChunkPicture(PictureFor(volume), volume.raw, 0);
  EXPECT_EQ(slices.width, 12);
  EXPECT_EQ(slices.height, 2);
  // Slice 2's first row stands from x = 8 on.
  const KnownPicture third = PictureOf(volume, 2, 0);
  // Three slices of width 4 make rows of 12 texels, or 48 bytes. Slice 2 begins at texel 8, which
  // is byte 32, and its first row fills the remaining 16 bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(slices.rgba.begin() + 32, slices.rgba.begin() + 48),
            std::vector<std::uint8_t>(third.rgba.begin(), third.rgba.begin() + 16));
}

TEST(ChunkPicture, DataThatDoesNotFitIsRefusedNamingBothSizes) {
  const PictureSpec spec = MakePicture(PictureFormatCode::kDXT1, 8, 8, 3);
  // The cut is made from the packed data, not from `raw`, since `raw` may end in padding and
  // losing a padding byte would be no shortage. An 8 × 8 DXT1 picture takes four blocks of 8
  // bytes, and its three smaller levels one block each, as a level under 4 × 4 still fills a
  // block: 32 + 8 + 8 + 8 = 56.
  std::vector<std::uint8_t> shortRaw(spec.packed.begin(), spec.packed.end() - 1);
  EXPECT_EQ(MapErrorOf([&] { (void)DecodeChunkPicture(PictureFor(spec), shortRaw, 0); }),
            "The chunk's data is too short: its raw data is 55 bytes, and its 8x8 DXT1 3 mips picture takes 56.");
  const PictureSpec cube = MakePicture(PictureFormatCode::kA8, 4, 4, 0, false, PictureTypeCode::kCube);
  std::vector<std::uint8_t> shortCube(cube.packed.begin(), cube.packed.end() - 1);
  EXPECT_NE(MapErrorOf([&] { (void)ChunkDds(PictureFor(cube), shortCube); }).find("picture takes 96."), std::string::npos);
  ChunkPicture unknown = PictureFor(spec);
  unknown.format = 4;
  EXPECT_EQ(MapErrorOf([&] { (void)ChunkPng(unknown, spec.raw, 0); }), "Its format, unknown(4), is no picture format.");
  // P8 is known as a format but its colours stand in a palette the chunk's data does not have. An
  // A8 picture with its format changed has data of the right size, a byte a texel, so the refusal
  // comes from the format and not from the length.
  const PictureSpec p8 = MakePicture(PictureFormatCode::kA8, 4, 4);
  ChunkPicture palettized = PictureFor(p8);
  palettized.format = PictureFormatCode::kP8;
  EXPECT_EQ(MapErrorOf([&] { (void)ChunkPng(palettized, p8.raw, 0); }),
            "A PNG cannot show its format, P8: extract it to a .dds file.");
  EXPECT_NE(MapErrorOf([&] { (void)ChunkDds(palettized, p8.raw); }).find("without the palette"), std::string::npos);
}

TEST(ChunkPicture, DdsCarriesTheDataAsStoredUnderAStandardHeader) {
  const PictureSpec cube = MakePicture(PictureFormatCode::kA8R8G8B8, 4, 4, 2, true, PictureTypeCode::kCube);
  const std::vector<std::uint8_t> dds = ChunkDds(PictureFor(cube), cube.raw);
  // The offsets count from the start of the file, so each is 4 more than in the header itself,
  // because of the magic. The data begins at 4 + 124 = 128.
  EXPECT_EQ(Le32(dds, 0), 0x20534444u);  // "DDS "
  EXPECT_EQ(Le32(dds, 12), 4u);          // height
  EXPECT_EQ(Le32(dds, 16), 4u);          // width
  EXPECT_EQ(Le32(dds, 28), 3u);          // levels
  EXPECT_EQ(Le32(dds, 80), 0x41u);       // RGB with alpha
  EXPECT_EQ(Le32(dds, 88), 32u);
  EXPECT_EQ(Le32(dds, 104), 0xFF000000u);  // the alpha mask
  // The value joins the cube map bit, 0x200, with six face bits from 0x400 to 0x8000, which add up
  // to 0xFC00. Leaving out one face bit would make a partial cube map.
  EXPECT_EQ(Le32(dds, 112), 0xFE00u);      // caps 2: a cube map with all six faces
  ASSERT_EQ(dds.size(), 128 + cube.packed.size());  // the faces' padding left out
  // The data as stored, unswizzled: face 0's first level, row by row in A8R8G8B8's byte order.
  const KnownPicture first = PictureOf(cube, 0, 0);
  // A8R8G8B8 is a little-endian word, so blue is the first byte in the file and alpha the last,
  // while the known picture is in red, green, blue, alpha order. The chunk is swizzled, so a match
  // along the row also shows that the texels were put back in linear order.
  for (int texel = 0; texel < 16; ++texel) {
    EXPECT_EQ(dds[128 + 4 * texel], first.rgba[4 * texel + 2]);      // blue
    EXPECT_EQ(dds[128 + 4 * texel + 3], first.rgba[4 * texel + 3]);  // alpha
  }
  const PictureSpec dxt = MakePicture(PictureFormatCode::kDXT5, 8, 8, 3);
  const std::vector<std::uint8_t> compressed = ChunkDds(PictureFor(dxt), dxt.raw);
  EXPECT_EQ(Le32(compressed, 84), 0x35545844u);  // "DXT5"
  // For a compressed picture this field holds the byte size of the first level, not of a row: 8 ×
  // 8 in DXT5 is four blocks of 16 bytes.
  EXPECT_EQ(Le32(compressed, 20), 64u);          // the full level's size
  EXPECT_EQ(std::vector<std::uint8_t>(compressed.begin() + 128, compressed.end()), dxt.packed);
}

TEST(ChunkPicture, ALinearPictureKeepsItsRowsAtASixteenTexelPitchInEveryDirection) {
  using namespace PictureFormatCode;
  // Each made twice, linear and packed: the same texels, so every reading of the two must agree.
  const struct {
    std::uint16_t format, width, height, mipmaps, type;
    std::uint8_t depth;
  } cases[] = {
      {kA8R8G8B8, 24, 8, 0, PictureTypeCode::kFlat, 1},   // stored at a 32-texel pitch
      {kA8, 17, 3, 2, PictureTypeCode::kFlat, 1},         // every level at its own pitch: 32, 16, 16
      {kR5G6B5, 40, 24, 0, PictureTypeCode::kFlat, 1},
      {kA8Y8, 1, 5, 0, PictureTypeCode::kFlat, 1},
      {kX8R8G8B8, 8, 8, 1, PictureTypeCode::kCube, 1},    // each face's rows, its chain then padded
      {kA4R4G4B4, 20, 2, 0, PictureTypeCode::kVolume, 3},  // each slice's rows
      {kA8R8G8B8, 32, 4, 0, PictureTypeCode::kFlat, 1},   // a multiple of 16: as packed
  };
  for (const auto& c : cases) {
    const PictureSpec linear = MakeLinearPicture(c.format, c.width, c.height, c.mipmaps, c.type, c.depth);
    const PictureSpec packed = MakePicture(c.format, c.width, c.height, c.mipmaps, false, c.type, c.depth);
    const ChunkPicture chunk = PictureFor(linear);
    SCOPED_TRACE(DescribePicture(chunk));
    ASSERT_TRUE(chunk.linear());
    for (int mip = 0; mip <= c.mipmaps; ++mip) {
      EXPECT_EQ(DecodeChunkPicture(chunk, linear.raw, mip).rgba, DecodeChunkPicture(PictureFor(packed), packed.raw, mip).rgba) << mip;
    }
    EXPECT_EQ(ChunkPreview(chunk, linear.raw, 4).rgba, ChunkPreview(PictureFor(packed), packed.raw, 4).rgba);
    const std::vector<std::uint8_t> dds = ChunkDds(chunk, linear.raw);
    EXPECT_EQ(std::vector<std::uint8_t>(dds.begin() + 128, dds.end()), linear.packed);  // a DDS holds the rows packed
    // Imported again, from the DDS and from a PNG: its rows where the pitch puts them, and the
    // picture the chunk already holds, whatever lies between its rows.
    const ImportedPicture fromDds = PrepareImport(ReadPictureFile(dds, "in.dds"), chunk, {}, "in.dds");
    EXPECT_TRUE(fromDds.asStored);
    EXPECT_EQ(fromDds.raw.size(), linear.raw.size());
    EXPECT_TRUE(SamePictureData(chunk, fromDds.raw, linear.raw));
    EXPECT_EQ(DecodeChunkPicture(chunk, fromDds.raw, 0).rgba, DecodeChunkPicture(chunk, linear.raw, 0).rgba);
    if (c.format == kA8R8G8B8 && c.type == PictureTypeCode::kFlat) {  // eight bits a channel: a PNG gives its bytes
      const ImportedPicture fromPng = PrepareImport(ReadPictureFile(ChunkPng(chunk, linear.raw, 0), "in.png"), chunk, {}, "in.png");
      EXPECT_TRUE(SamePictureData(chunk, fromPng.raw, linear.raw));
    }
    std::vector<std::uint8_t> edited = linear.raw;
    edited[0] ^= 0x01;  // the first texel's first byte
    EXPECT_FALSE(SamePictureData(chunk, edited, linear.raw));
  }
  // Worked out by hand: a 24x8 A8R8G8B8 picture's rows lie 128 bytes apart, what lies between them
  // written as zero bytes, the whole padded to 128 bytes.
  const PictureSpec wide = MakeLinearPicture(kA8R8G8B8, 24, 8);
  ASSERT_EQ(wide.raw.size(), 8u * 128);
  const std::vector<std::uint8_t>& input = wide.packed;
  const ChunkPicture chunk = PictureFor(wide);
  const ImportedPicture out = PrepareImport(ReadPictureFile(ChunkDds(chunk, wide.raw), "in.dds"), chunk, {}, "in.dds");
  ASSERT_EQ(out.raw.size(), 8u * 128);
  for (std::size_t row = 0; row < 8; ++row) {
    EXPECT_TRUE(std::equal(out.raw.begin() + row * 128, out.raw.begin() + row * 128 + 96, input.begin() + row * 96)) << row;
    EXPECT_TRUE(std::all_of(out.raw.begin() + row * 128 + 96, out.raw.begin() + (row + 1) * 128, [](auto b) { return b == 0; })) << row;
  }
  std::vector<std::uint8_t> between = wide.raw;
  between[100] ^= 0xFF;  // past row 0's texels: no part of the picture
  EXPECT_TRUE(SamePictureData(chunk, between, wide.raw));
  // Swizzled data and DXT's blocks keep no pitch, whatever the flag says.
  for (PictureSpec spec : {MakePicture(kA8R8G8B8, 8, 8, 0, true), MakePicture(kDXT1, 24, 8)}) {
    ChunkPicture flagged = PictureFor(spec);
    flagged.flags |= 0x10;
    EXPECT_FALSE(flagged.linear());
    EXPECT_EQ(DecodeChunkPicture(flagged, spec.raw, 0).rgba, DecodeChunkPicture(PictureFor(spec), spec.raw, 0).rgba);
  }
}

TEST(ChunkPicture, ACubeWhoseFacesArePaddedIsReadAtEqualStridesAndTrailingBytesAreAllowed) {
  for (const bool swizzled : {false, true}) {
    const PictureSpec cube = MakePicture(PictureFormatCode::kA8R8G8B8, 4, 4, 2, swizzled, PictureTypeCode::kCube);
    // A face's chain is 4 × 4, 2 × 2 and 1 × 1 texels of four bytes: 64 + 16 + 4 = 84. The spec
    // has no stride of its own in its fields; the reader has to find it from the length of the
    // data, a sixth of it for each face.
    const std::size_t chain = cube.packed.size() / 6;  // 84 bytes a face
    // As real maps hold them: each face's chain padded to 128 bytes.
    std::vector<std::uint8_t> padded(6 * 128, 0xEE);
    for (std::size_t face = 0; face < 6; ++face) {
      std::copy(cube.packed.begin() + face * chain, cube.packed.begin() + (face + 1) * chain, padded.begin() + face * 128);
    }
    // The padding is filled with 0xEE, so a reader that took the faces as lying 84 bytes apart
    // would bring padding into face 1 and those after it. The DDS must come out the same from both
    // forms, since it holds no padding.
    EXPECT_EQ(ChunkDds(PictureFor(cube), padded), ChunkDds(PictureFor(cube), cube.packed)) << swizzled;
    for (int mip = 0; mip < 3; ++mip) {
      EXPECT_EQ(DecodeChunkPicture(PictureFor(cube), padded, mip).rgba, DecodeChunkPicture(PictureFor(cube), cube.packed, mip).rgba)
          << swizzled << mip;
    }
  }
  // A 2D picture followed by bytes it does not use.
  const PictureSpec flat = MakePicture(PictureFormatCode::kDXT1, 8, 8, 3);
  // The 72 bytes added are no multiple of a level's size here and must be ignored. A 2D picture
  // has a single chain, so extra bytes at the end do not move the start of a part as they would in
  // a cube map.
  std::vector<std::uint8_t> trailing = flat.raw;
  trailing.resize(trailing.size() + 72, 0xEE);
  EXPECT_EQ(ChunkPng(PictureFor(flat), trailing, 0), ChunkPng(PictureFor(flat), flat.raw, 0));
}

namespace {

// The swizzled position worked out independently: the bits of x, y and z taken in turn, each
// while it has bits left (widths of powers of two).
std::uint64_t Interleaved(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t w, std::uint32_t h,
                          std::uint32_t d) {
  // `at` moves on only when an axis still has the bit, so an axis that has run out leaves no gap.
  // For 8 × 2 at x = 5, y = 1: x0 goes to place 0, y0 to 1, x1, which is 0, to 2, and x2 to 3,
  // which gives 1 + 2 + 8 = 11.
  std::uint64_t out = 0;
  int at = 0;
  for (int bit = 0; (1u << bit) < std::max({w, h, d}); ++bit) {
    if ((1u << bit) < w) out |= static_cast<std::uint64_t>((x >> bit) & 1) << at++;
    if ((1u << bit) < h) out |= static_cast<std::uint64_t>((y >> bit) & 1) << at++;
    if ((1u << bit) < d) out |= static_cast<std::uint64_t>((z >> bit) & 1) << at++;
  }
  return out;
}

}  // namespace

TEST(Swizzle, WritesEachTexelWhereTheReaderFindsIt) {
  const struct {
    std::uint32_t w, h, d;
  } sizes[] = {{2, 4, 1}, {8, 2, 1}, {4, 4, 2}, {1, 1, 1}};
  for (const auto& size : sizes) {
    for (const int bytes : {1, 2, 4}) {
      const std::size_t texels = std::size_t{size.w} * size.h * size.d;
      std::vector<std::uint8_t> linear(texels * static_cast<std::size_t>(bytes));
      // Seven is odd, so the values repeat only after 256 bytes, and the largest level here has 4
      // * 4 * 2 * 4 = 128. Each byte is thus different from the others of its level, and one put
      // in a wrong place cannot match by chance.
      for (std::size_t i = 0; i < linear.size(); ++i) linear[i] = static_cast<std::uint8_t>(i * 7 + 3);
      const std::vector<std::uint8_t> swizzled = Swizzle(linear, size.w, size.h, size.d, bytes);
      std::size_t i = 0;
      for (std::uint32_t z = 0; z < size.d; ++z) {
        for (std::uint32_t y = 0; y < size.h; ++y) {
          for (std::uint32_t x = 0; x < size.w; ++x, ++i) {
            // The position is counted in texels, so it is multiplied by the texel's size; the
            // bytes within a texel keep their order. The independent formula checks where Swizzle
            // writes, and the round trip below then checks that Unswizzle agrees with it. The
            // round trip alone would pass if both had the same wrong order.
            const std::uint64_t at = Interleaved(x, y, z, size.w, size.h, size.d) * static_cast<std::uint64_t>(bytes);
            for (int b = 0; b < bytes; ++b) {
              EXPECT_EQ(swizzled[at + b], linear[i * bytes + b]) << size.w << "x" << size.h << "x" << size.d;
            }
          }
        }
      }
      EXPECT_EQ(Unswizzle(swizzled, size.w, size.h, size.d, bytes), linear);
    }
  }
}

TEST(PictureEncode, EveryUncompressedTexelDecodedAndEncodedAgainIsTheSameBytes) {
  using namespace PictureFormatCode;
  for (const std::uint16_t format : {kA8, kY8, kAY8, kA8Y8, kR5G6B5, kA1R5G5B5, kA4R4G4B4, kX8R8G8B8, kA8R8G8B8}) {
    SCOPED_TRACE(FormatName(format));
    const int bytes = FindFormat(format)->texelBytes;
    // Every value of a 1- or 2-byte texel; for 4 bytes, every value of each byte in turn.
    const std::size_t count = bytes == 1 ? 256 : bytes == 2 ? 65536 : 256 * 4;
    // A texel of two bytes is gone through in full, 65536 values. Four bytes would be too many, so
    // there are four runs of 256 instead, in which i / 256 names the byte that varies. For i = 600
    // that is byte 2, with the value 600 - 512 = 88, and the others stay at 0x5A.
    std::vector<std::uint8_t> texels(count * static_cast<std::size_t>(bytes));
    for (std::size_t i = 0; i < count; ++i) {
      for (int b = 0; b < bytes; ++b) {
        const std::uint8_t value = bytes == 4 ? (b == static_cast<int>(i / 256) ? static_cast<std::uint8_t>(i) : 0x5A)
                                              : static_cast<std::uint8_t>(i >> (8 * b));
        texels[i * bytes + b] = value;
      }
      if (format == kX8R8G8B8) texels[i * bytes + 3] = 0xFF;  // the unused byte reads back as 255
    }
    // The values are laid out as one long row, so neither swizzling nor rows play a part and a
    // failure lies in the conversion of a texel. Decoding widens a channel to eight bits, and
    // encoding must bring it back to the very value it came from.
    const int width = static_cast<int>(count);
    const std::vector<std::uint8_t> rgba = DecodeLevel(format, texels, width, 1, 1);
    EXPECT_EQ(EncodeLevel(format, rgba, width, 1, 1), texels);
  }
}

TEST(PictureEncode, DxtBlockByBlockOnAnyNumberOfThreadsIsTheLibrarysOwnImageLoop) {
  using namespace PictureFormatCode;
  // A size that leaves partial blocks at the right and the bottom, which the fit must leave out.
  const KnownPicture picture = TestPicture(37, 23, 4);
  for (const std::uint16_t format : {kDXT1, kDXT3, kDXT5}) {
    SCOPED_TRACE(FormatName(format));
    const int kind = format == kDXT1 ? squish::kDxt1 : format == kDXT3 ? squish::kDxt3 : squish::kDxt5;
    std::vector<std::uint8_t> library(static_cast<std::size_t>(squish::GetStorageRequirements(37, 23, kind)));
    squish::CompressImage(picture.rgba.data(), 37, 23, library.data(),
                          kind | squish::kColourRangeFit | squish::kWeightColourByAlpha);
    for (const unsigned workers : {1u, 2u, 5u, 64u}) {
      EXPECT_EQ(EncodeLevel(format, picture.rgba, 37, 23, 1, EncodeQuality::Fast, workers), library) << workers;
    }
    std::vector<std::uint8_t> decoded(picture.rgba.size());
    squish::DecompressImage(decoded.data(), 37, 23, library.data(), kind);
    EXPECT_EQ(DecodeLevel(format, library, 37, 23, 1), decoded);
  }
}


TEST(PictureEncode, DxtIsCloseToThePictureAndKeepsTransparentTexels) {
  using namespace PictureFormatCode;
  constexpr int kSide = 64;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSide) * kSide * 4);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      std::uint8_t* c = &rgba[4 * (static_cast<std::size_t>(y) * kSide + x)];
      // The slopes are chosen to stay within a byte: red and green reach 252, and blue runs from 2
      // to 254. The transparent band is eight texels wide, two whole blocks, so no block mixes
      // transparent and opaque texels.
      c[0] = static_cast<std::uint8_t>(x * 4);
      c[1] = static_cast<std::uint8_t>(y * 4);
      c[2] = static_cast<std::uint8_t>(128 + (x - y) * 2);
      c[3] = static_cast<std::uint8_t>(x < 8 ? 0 : 255);  // a transparent band
    }
  }
  for (const std::uint16_t format : {kDXT1, kDXT3, kDXT5}) {
    for (const EncodeQuality quality : {EncodeQuality::Fast, EncodeQuality::Normal, EncodeQuality::Best}) {
      SCOPED_TRACE(FormatName(format) + " quality " + std::to_string(static_cast<int>(quality)));
      const std::vector<std::uint8_t> blocks = EncodeLevel(format, rgba, kSide, kSide, 1, quality);
      ASSERT_EQ(blocks.size(), static_cast<std::size_t>(kSide / 4) * (kSide / 4) * (format == kDXT1 ? 8 : 16));
      const std::vector<std::uint8_t> back = DecodeLevel(format, blocks, kSide, kSide, 1);
      // Colour against the picture where it is opaque, as PSNR per channel.
      for (int channel = 0; channel < 3; ++channel) {
        double squared = 0;
        int n = 0;
        for (std::size_t i = 0; i < back.size(); i += 4) {
          // The colour under a transparent texel cannot be seen, and DXT1 replaces it with black,
          // so counting it would lower the figure without any visible loss.
          if (rgba[i + 3] == 0) continue;
          const double d = static_cast<double>(back[i + channel]) - rgba[i + channel];
          squared += d * d;
          ++n;
        }
        // The lower bound on the mean square keeps a perfect match from dividing by zero. A PSNR
        // of 30 dB means a mean squared error of 255 * 255 / 1000, about 65, or roughly eight
        // steps a channel.
        const double psnr = 10 * std::log10(255.0 * 255.0 / std::max(squared / n, 1e-9));
        EXPECT_GT(psnr, 30.0) << "channel " << channel;
      }
      for (std::size_t i = 0; i < back.size(); i += 4) {
        if (rgba[i + 3] == 0) {
          // Transparency is exact, unlike colour: alpha 0 has to come back as 0 in each format and
          // quality, for even a little alpha would show as a haze over the band.
          ASSERT_EQ(back[i + 3], 0) << i;
        }
      }
    }
  }
  // P8 would need a palette and kARGBFP32 holds floating-point channels; neither can be written,
  // and both must be refused with an exception rather than give data of a wrong kind.
  EXPECT_THROW((void)EncodeLevel(kP8, rgba, kSide, kSide, 1), MapError);
  EXPECT_THROW((void)EncodeLevel(kARGBFP32, rgba, kSide, kSide, 1), MapError);
}


namespace {

// Each channel's PSNR, in dB, of `blocks` decoded against the picture they encode.
std::array<double, 4> ChannelPsnr(std::uint16_t format, const std::vector<std::uint8_t>& blocks, const KnownPicture& picture) {
  const std::vector<std::uint8_t> back = DecodeLevel(format, blocks, picture.width, picture.height, 1);
  std::array<double, 4> psnr{};
  for (std::size_t c = 0; c < 4; ++c) {
    double squared = 0;
    // Starts at channel c and steps a whole texel, so each sum covers one channel over the full
    // picture. Transparent texels are counted here, unlike in the test above, because both
    // encodings compared are judged in the same way.
    for (std::size_t i = c; i < back.size(); i += 4) squared += std::pow(static_cast<double>(back[i]) - picture.rgba[i], 2);
    psnr[c] = 10 * std::log10(255.0 * 255.0 / std::max(squared / (back.size() / 4), 1e-9));
  }
  return psnr;
}

// A picture of noise in every channel: every block of 16 different texels, the most work for
// the fit.
KnownPicture Noise(int width, int height) {
  KnownPicture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  // A fixed start makes the noise the same in each run, so a difference found once can be found
  // again. The top byte of the state is used because the low bits of such a generator repeat after
  // a short while.
  std::uint32_t state = 12345;
  for (std::uint8_t& byte : picture.rgba) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return picture;
}

}  // namespace

// The DXT library as built here, with its vector path, encodes as Debian's own build of it: the
// same blocks, or a PSNR in no channel lower by more than 0.01 dB, in each format and quality, on
// smooth pictures and on noise. (On the larger picture a few blocks differ: the vector path's
// reciprocal is an estimate refined once, not a division.)
TEST(PictureEncode, DxtIsWhatDebiansOwnLibsquishEncodes) {
  using namespace PictureFormatCode;
  TempFolder folder;
  for (const KnownPicture& picture : {TestPicture(64, 48, 6), Noise(32, 32), TestPicture(256, 256, 3)}) {
    // The other build runs as a program of its own and is given the texels through a file, since
    // two builds of one library cannot easily be linked into one test. It gets the flags as one
    // number, then the width, the height, and the files to read and to write.
    WriteWholeFile(folder / "texels", std::string(picture.rgba.begin(), picture.rgba.end()));
    for (const std::uint16_t format : {kDXT1, kDXT3, kDXT5}) {
      for (const auto& [quality, fit] : {std::pair{EncodeQuality::Fast, squish::kColourRangeFit},
                                         std::pair{EncodeQuality::Normal, squish::kColourClusterFit},
                                         std::pair{EncodeQuality::Best, squish::kColourIterativeClusterFit}}) {
        SCOPED_TRACE(FormatName(format) + " at fit " + std::to_string(fit) + ", " + std::to_string(picture.width) + " wide");
        const int kind = format == kDXT1 ? squish::kDxt1 : format == kDXT3 ? squish::kDxt3 : squish::kDxt5;
        const ProgramResult debian =
            RunProgram(DEBIAN_SQUISH, {std::to_string(kind | fit | squish::kWeightColourByAlpha), std::to_string(picture.width),
                                       std::to_string(picture.height), (folder / "texels").string(), (folder / "blocks").string()});
        ASSERT_EQ(debian.status, 0) << debian.err;
        const std::string theirs = ReadWholeFile(folder / "blocks");
        const std::vector<std::uint8_t> reference(theirs.begin(), theirs.end());
        const std::vector<std::uint8_t> ours = EncodeLevel(format, picture.rgba, picture.width, picture.height, 1, quality);
        ASSERT_EQ(ours.size(), reference.size());
        // Equal blocks settle the case. Only where some differ is the quality measured, each
        // encoding against the picture itself and not against the other, so that a different but
        // equally good choice of colours passes.
        if (ours == reference) continue;
        const std::array<double, 4> mine = ChannelPsnr(format, ours, picture), debians = ChannelPsnr(format, reference, picture);
        for (std::size_t c = 0; c < 4; ++c) EXPECT_GE(mine[c], debians[c] - 0.01) << "channel " << c;
      }
    }
  }
}

namespace {

// Each channel's squared error of the blocks decoded, against the picture.
std::array<double, 4> SquaredErrors(std::uint16_t format, const std::vector<std::uint8_t>& blocks, const KnownPicture& picture) {
  const std::vector<std::uint8_t> back = DecodeLevel(format, blocks, picture.width, picture.height, 1);
  std::array<double, 4> squared{};
  for (std::size_t i = 0; i < back.size(); ++i) squared[i % 4] += std::pow(static_cast<double>(back[i]) - picture.rgba[i], 2);
  return squared;
}

// The picture's blue constant in each 4x4 block, between the 5-bit steps, its red and green
// near-constant gradients: colours that the fit gives endpoints at the nearest steps and that the
// interpolated colours reach.
KnownPicture BetweenTheSteps(int width, int height) {
  KnownPicture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* t = &picture.rgba[4 * (static_cast<std::size_t>(y) * width + x)];
      t[0] = static_cast<std::uint8_t>(100 + x * 255 / 1023);  // a texel of the benchmark's 1024 wide gradient
      t[1] = static_cast<std::uint8_t>(40 + y * 255 / 1023);
      t[2] = static_cast<std::uint8_t>(201 + ((x / 4) ^ (y / 4)) * 24);
      t[3] = static_cast<std::uint8_t>(255 - (x + y) / 4);
    }
  }
  return picture;
}

}  // namespace

// Past the fast fit, the library's fit is refined: colours between the endpoints' 5:6:5 steps are
// reached through the interpolated ones, and no channel of the picture is ever further from it
// than the library's fit leaves it. The same blocks on any number of threads.
TEST(PictureEncode, DxtRefinedPastTheLibrarysFitIsNeverFurtherInAnyChannel) {
  using namespace PictureFormatCode;
  for (const KnownPicture& picture : {BetweenTheSteps(64, 48), TestPicture(37, 23, 4), TestPicture(64, 48, 6), Noise(32, 32)}) {
    for (const std::uint16_t format : {kDXT1, kDXT3, kDXT5}) {
      for (const auto& [quality, fit] : {std::pair{EncodeQuality::Normal, squish::kColourClusterFit},
                                         std::pair{EncodeQuality::Best, squish::kColourIterativeClusterFit}}) {
        SCOPED_TRACE(FormatName(format) + " at fit " + std::to_string(fit) + ", " + std::to_string(picture.width) + " wide");
        const int kind = format == kDXT1 ? squish::kDxt1 : format == kDXT3 ? squish::kDxt3 : squish::kDxt5;
        std::vector<std::uint8_t> library(
            static_cast<std::size_t>(squish::GetStorageRequirements(picture.width, picture.height, kind)));
        squish::CompressImage(picture.rgba.data(), picture.width, picture.height, library.data(),
                              kind | fit | squish::kWeightColourByAlpha);
        const std::vector<std::uint8_t> ours = EncodeLevel(format, picture.rgba, picture.width, picture.height, 1, quality);
        for (const unsigned workers : {2u, 5u}) {
          EXPECT_EQ(EncodeLevel(format, picture.rgba, picture.width, picture.height, 1, quality, workers), ours) << workers;
        }
        const auto mine = SquaredErrors(format, ours, picture), fitted = SquaredErrors(format, library, picture);
        for (std::size_t c = 0; c < 4; ++c) EXPECT_LE(mine[c], fitted[c]) << "channel " << c;
        if (picture.width == 64 && picture.height == 48 && picture.rgba[2] == 201) {  // between the steps
          EXPECT_LT(mine[2], fitted[2] / 4) << "blue, which lies between the steps";
        }
      }
    }
  }
}

TEST(DxtRefine, ARowKeepsWhatGainsInEveryChannelAndTradesOnlyWhatTheOthersPayFor) {
  const struct Case {
    const char* what;
    std::vector<ChannelErrors> changes;
    std::vector<bool> kept;
  } cases[] = {
      {"closer in every channel", {{-5, -1, 0}, {0, 0, -9}}, {true, true}},
      {"a trade with nothing to pay for it", {{4, -1, -20}}, {false}},
      {"a trade the others pay for", {{-3, -3, -3}, {2, -1, -20}}, {true, true}},
      // The largest gain first: the first trade takes the red the row has to give.
      {"two trades, one paid for", {{-3, 0, 0}, {3, -1, -5}, {3, -1, -20}}, {true, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Refinement> row;
    for (const ChannelErrors& change : c.changes) row.push_back({nullptr, {{}, change}, false});
    KeepWhereNoChannelLoses(row);
    std::vector<bool> kept;
    for (const Refinement& r : row) kept.push_back(r.kept);
    EXPECT_EQ(kept, c.kept);
  }
}

namespace {

// The name given has an ending that stands for no picture kind, so the reader must tell the kind
// from the bytes. The name is also the one the messages are expected to quote.
std::string RefusalOf(std::span<const std::uint8_t> bytes) {
  return MapErrorOf([&] { (void)ReadPictureFile(bytes, "in.pic"); });
}

// Writes a little-endian word over bytes already there; the vector is not grown, so four bytes
// must exist from `at` on. For a big-endian field, as in a PNG, the caller passes the value with
// its bytes reversed.
void Put32At(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

TEST(PictureInput, ADdsThatExtractWritesReadsBackAsItsFormatLevelsFacesAndData) {
  using namespace PictureFormatCode;
  const PictureSpec specs[] = {
      MakePicture(kA8R8G8B8, 4, 4, 2, true, PictureTypeCode::kCube), MakePicture(kDXT5, 16, 8, 4),
      MakePicture(kA8R8G8B8, 4, 2, 1, false, PictureTypeCode::kVolume, 3), MakePicture(kAY8, 8, 8),
      MakePicture(kR5G6B5, 8, 4, 3)};
  for (const PictureSpec& spec : specs) {
    const ChunkPicture chunk = PictureFor(spec);
    SCOPED_TRACE(DescribePicture(chunk));
    const std::vector<std::uint8_t> dds = ChunkDds(chunk, spec.raw);
    const InputPicture read = ReadPictureFile(dds, "in.dds");
    EXPECT_FALSE(read.rgba());
    EXPECT_NE(std::find(read.formats.begin(), read.formats.end(), spec.format), read.formats.end());
    EXPECT_EQ(read.width, spec.width);
    EXPECT_EQ(read.height, spec.height);
    EXPECT_EQ(read.type, spec.type);
    EXPECT_EQ(read.depth, spec.type == PictureTypeCode::kVolume ? spec.depth : 1);
    EXPECT_EQ(read.levels, LayoutOf(chunk).levels);
    std::vector<std::uint8_t> scratch;
    const std::span<const std::uint8_t> data = StoredAs(read, spec.format, scratch);
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()),
              LinearData(chunk, LayoutOf(chunk, static_cast<std::int64_t>(spec.raw.size())), spec.raw));
  }
}

TEST(PictureInput, APngAndATgaReadAsTheirRgba) {
  std::vector<std::uint8_t> rgba(3 * 2 * 4);
  // The largest value is 23 * 11 = 253, so all 24 bytes differ and none wraps around. Swapped
  // channels, rows or columns would therefore show.
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 11);
  const InputPicture png = ReadPictureFile(EncodePng(rgba, 3, 2), "in.png");
  EXPECT_TRUE(png.rgba());
  EXPECT_EQ(png.width, 3);
  EXPECT_EQ(png.height, 2);
  EXPECT_EQ(png.data, rgba);
  // An uncompressed 32-bit TGA, rows from the top (descriptor bit 5), texels as b, g, r, a.
  std::vector<std::uint8_t> tga(18, 0);
  // Image type 2 is uncompressed true colour; the width stands at byte 12, the height at 14 and
  // the bits a texel at 16. The descriptor 0x28 joins the top-to-bottom bit, 0x20, with 8 bits of
  // alpha. Without the first the rows would be read from the bottom up.
  tga[2] = 2;
  tga[12] = 3;
  tga[14] = 2;
  tga[16] = 32;
  tga[17] = 0x28;
  for (std::size_t i = 0; i < rgba.size(); i += 4) tga.insert(tga.end(), {rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]});
  const InputPicture targa = ReadPictureFile(tga, "in.tga");
  EXPECT_EQ(targa.width, 3);
  EXPECT_EQ(targa.data, rgba);
}

TEST(PictureInput, BadFilesAreRefusedNamingTheFileAndWhatIsWrong) {
  using namespace PictureFormatCode;
  const PictureSpec cube = MakePicture(kA8R8G8B8, 4, 4, 0, false, PictureTypeCode::kCube);
  const std::vector<std::uint8_t> good = ChunkDds(PictureFor(cube), cube.raw);
  std::vector<std::uint8_t> cut(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> sizeLie = good;
  Put32At(sizeLie, 4, 100);
  std::vector<std::uint8_t> fewFaces = good;
  Put32At(fewFaces, 4 + 108, 0x200 | 0x400);
  std::vector<std::uint8_t> noTexels = good;
  Put32At(noTexels, 4 + 12, 0);  // width
  std::vector<std::uint8_t> huge = good;
  Put32At(huge, 4 + 8, 16385);  // height
  std::vector<std::uint8_t> unknown = good;
  Put32At(unknown, 4 + 76, 0x4);         // FourCC
  Put32At(unknown, 4 + 80, 0x32545844);  // "DXT2", which no chunk holds nor is read
  // A PNG header claiming 100000 x 100000: refused before anything is decoded.
  std::vector<std::uint8_t> bigPng = EncodePng(std::vector<std::uint8_t>(4, 0), 1, 1);
  Put32At(bigPng, 16, 0xA0860100);  // 100000 big-endian, in IHDR
  Put32At(bigPng, 20, 0xA0860100);
  // A PNG of 16384 x 16384: each side within the limit, its decoding not.
  std::vector<std::uint8_t> deepPng = EncodePng(std::vector<std::uint8_t>(4, 0), 1, 1);
  Put32At(deepPng, 16, 0x00400000);  // 16384 big-endian
  Put32At(deepPng, 20, 0x00400000);
  // A TGA header claiming 65535 x 65535, with a few bytes behind it.
  std::vector<std::uint8_t> bigTga(40, 0);
  bigTga[2] = 2;  // true colour
  bigTga[12] = bigTga[13] = bigTga[14] = bigTga[15] = 0xFF;
  bigTga[16] = 32;
  // A PNG whose first chunk after the header (at byte 33) claims 2 GiB.
  std::vector<std::uint8_t> greedyPng = EncodePng(std::vector<std::uint8_t>(4, 0), 1, 1);
  Put32At(greedyPng, 33, 0xFFFFFF7F);  // 0x7FFFFFFF big-endian
  const std::string text = "Not a picture at all, only a note.";
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"a DDS cut short", cut, "its data is 383 bytes, and its header's picture takes 384: it is cut short"},
      {"a header size lie", sizeLie, "its DDS header gives its size as 100"},
      {"too few cube faces", fewFaces, "its cube map lacks some of its six faces"},
      {"no texels", noTexels, "its picture is 0x4, with no texels"},
      {"too large", huge, "its picture is 4x16385, and a picture may be at most 16384 texels a side"},
      {"a format no chunk holds", unknown, "its format, DXT2, is none a bitmap chunk holds or Sablewren can read"},
      {"a PNG claiming 100000 x 100000", bigPng, "its picture is 100000x100000, and a picture may be at most 16384"},
      {"a PNG claiming 16384 x 16384", deepPng,
       "its picture would take 1073741824 bytes decoded (16384x16384 RGBA texels), more than the 536870912 one picture may take"},
      {"a TGA claiming 65535 x 65535", bigTga, "its picture is 65535x65535, and a picture may be at most 16384 texels a side"},
      {"a PNG chunk claiming more than the file", greedyPng, "its PNG chunk at byte 33 claims 2147483647 bytes, past the file's end"},
      {"a text", std::vector<std::uint8_t>(text.begin(), text.end()), "it is not a DDS, PNG or TGA picture"},
      {"a DDS magic only", {'D', 'D', 'S', ' '}, "its DDS header is cut short"},
  };
  for (const auto& c : cases) {
    const std::string refusal = RefusalOf(c.bytes);
    EXPECT_EQ(refusal.rfind("\"in.pic\" cannot be imported: ", 0), 0u) << c.what << ": " << refusal;
    EXPECT_NE(refusal.find(c.says), std::string::npos) << c.what << ": " << refusal;
  }
}

namespace {

// A TGA header: rows from the top (descriptor bit 5) with 8 bits of alpha, and for an indexed
// picture (image type 1) its palette's length and bits.
std::vector<std::uint8_t> TgaHeader(std::uint8_t imageType, std::uint8_t width, std::uint8_t height, std::uint8_t bits,
                                    std::uint8_t paletteLength = 0, std::uint8_t paletteBits = 0) {
  // Sizes and palette length are two-byte fields of which just the low byte is set, enough for
  // pictures up to 255 a side. A palette length other than zero also sets the flag at byte 1,
  // without which a reader would take the palette's bytes for texels.
  std::vector<std::uint8_t> header(18, 0);
  header[1] = paletteLength != 0 ? 1 : 0;
  header[2] = imageType;
  header[5] = paletteLength;
  header[7] = paletteBits;
  header[12] = width;
  header[14] = height;
  header[16] = bits;
  header[17] = 0x28;
  return header;
}

}  // namespace

TEST(PictureInput, APictureCutShortAnywhereIsRefused) {
  using namespace PictureFormatCode;
  const KnownPicture known = TestPicture(6, 2);
  auto texel = [&](int i) { return std::span(known.rgba).subspan(4 * static_cast<std::size_t>(i), 4); };
  auto putBgra = [&](std::vector<std::uint8_t>& out, int i) { out.insert(out.end(), {texel(i)[2], texel(i)[1], texel(i)[0], texel(i)[3]}); };
  std::vector<std::uint8_t> plain = TgaHeader(2, 6, 2, 32);
  for (int i = 0; i < 12; ++i) putBgra(plain, i);
  // Run-length coded: texel 0 four times, texels 4 to 6 as they are, texel 7 five times.
  std::vector<std::uint8_t> runs = TgaHeader(10, 6, 2, 32);
  // A packet's high bit marks a run, and the low seven bits hold the count less one: 0x80 | 3
  // repeats one texel four times, a plain 2 is followed by three texels, and 0x80 | 4 repeats one
  // five times. Together they are 4 + 3 + 5 = 12 texels, the whole 6 × 2, and the middle packet
  // runs on from the first row into the second.
  runs.push_back(0x80 | 3);
  putBgra(runs, 0);
  runs.push_back(2);
  for (int i = 4; i <= 6; ++i) putBgra(runs, i);
  runs.push_back(0x80 | 4);
  putBgra(runs, 7);
  std::vector<std::uint8_t> runsRgba;
  for (const int i : {0, 0, 0, 0, 4, 5, 6, 7, 7, 7, 7, 7}) runsRgba.insert(runsRgba.end(), texel(i).begin(), texel(i).end());
  // Indexed: a palette of three colours (b, g, r), then an index a texel.
  std::vector<std::uint8_t> indexed = TgaHeader(1, 6, 2, 8, 3, 24);
  // Each palette entry is 30 higher than the one before it, and within an entry blue, green and
  // red go up by 10. Index 1 is therefore 40, 50, 60 in the file and 60, 50, 40, 255 as RGBA; a
  // palette of 24 bits has no alpha, so the texels are opaque.
  indexed.insert(indexed.end(), {10, 20, 30, 40, 50, 60, 70, 80, 90});
  std::vector<std::uint8_t> indexedRgba;
  for (int i = 0; i < 12; ++i) {
    indexed.push_back(static_cast<std::uint8_t>(i % 3));
    const std::uint8_t b = static_cast<std::uint8_t>(10 + 30 * (i % 3));
    indexedRgba.insert(indexedRgba.end(), {static_cast<std::uint8_t>(b + 20), static_cast<std::uint8_t>(b + 10), b, 255});
  }
  const PictureSpec dds = MakePicture(kA8R8G8B8, 4, 4, 1);
  const struct {
    const char* what;
    std::vector<std::uint8_t> file;
    std::size_t from;  // the shortest cut still told as its kind
    std::vector<std::uint8_t> rgba;
  } pictures[] = {
      {"a TGA", plain, 17, known.rgba},
      {"a run-length coded TGA", runs, 17, runsRgba},
      {"an indexed TGA", indexed, 17, indexedRgba},
      {"a PNG", EncodePng(known.rgba, 6, 2), 8, known.rgba},
      {"a DDS", ChunkDds(PictureFor(dds), dds.raw), 4, {}},
  };
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.what);
    const InputPicture whole = ReadPictureFile(p.file, "in.pic");
    // The DDS has no RGBA to compare, as its data stays in its own format. Reading it whole
    // without a refusal is enough to show that the cuts below fail because of the cut.
    if (!p.rgba.empty()) {
      EXPECT_EQ(whole.data, p.rgba);
    }
    // Every length is tried, from the shortest that still shows the kind up to one byte less than
    // the whole. For a TGA that starts at 17, a byte short of its header; for a PNG at its 8-byte
    // signature and for a DDS at its 4-byte magic. Cuts within runs, palettes and checksums are
    // all among them.
    for (std::size_t cut = p.from; cut < p.file.size(); ++cut) {
      const std::string refusal = RefusalOf(std::span(p.file).first(cut));
      EXPECT_NE(refusal.find("cut short"), std::string::npos) << cut << " bytes: " << refusal;
    }
  }
}

// A PNG whose compressed data stb_image refuses is refused for its data: with stb_image's reason
// where it gives one, as corrupt where it gives none (a zlib block of the reserved type), never
// as too little memory nor with the reason of a picture read before it.
TEST(PictureInput, ADamagedPngIsRefusedForItsOwnDataNeverForMemory) {
  const KnownPicture known = TestPicture(16, 8);
  const std::vector<std::uint8_t> png = EncodePng(known.rgba, 16, 8);
  const auto idat = std::search(png.begin(), png.end(), std::begin("IDAT"), std::end("IDAT") - 1);
  ASSERT_NE(idat, png.end());
  const std::size_t deflate = static_cast<std::size_t>(idat - png.begin()) + 4 + 2;  // past the zlib header
  auto withBlock = [&](std::initializer_list<std::uint8_t> bytes) {
    std::vector<std::uint8_t> file = png;
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(deflate));
    return WithPngCrcs(std::move(file));  // damaged as written, so its CRC still matches
  };
  const struct {
    const char* what;
    std::vector<std::uint8_t> file;
    const char* says;
  } cases[] = {
      {"a dynamic block with code lengths no code has", withBlock({0x05, 0xFF, 0xFF, 0xFF, 0xFF}), "its picture cannot be decoded ("},
      {"a block of the reserved type", withBlock({0x07}), "its picture cannot be decoded (its data is corrupt)."},
      {"the first again", withBlock({0x05, 0xFF, 0xFF, 0xFF, 0xFF}), "its picture cannot be decoded ("},
  };
  std::string first;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string refusal = RefusalOf(c.file);
    EXPECT_NE(refusal.find(c.says), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find("memory"), std::string::npos) << refusal;
    if (first.empty()) {
      first = refusal;
      EXPECT_EQ(refusal.find("corrupt)"), std::string::npos) << refusal;  // stb_image's own reason
    } else {
      EXPECT_EQ(refusal == first, c.file == cases[0].file) << refusal;
    }
  }
}

namespace {

// The DDS `legacy` (as extract writes it) with its pixel format a DXGI format in the DX10 header
// instead, and its type that header's alone (the legacy caps cleared).
std::vector<std::uint8_t> WithDx10(const std::vector<std::uint8_t>& legacy, std::uint32_t dxgi, std::uint32_t dimension,
                                   std::uint32_t misc = 0, std::uint32_t arraySize = 1) {
  // The header is copied out of the file, after its 4-byte magic, changed and written back. The
  // result is the magic, the header, the DX10 header and then the data as it was; the DX10 header
  // has to stand directly behind the first, where its FourCC "DX10" announces it.
  dds::Header header;
  std::memcpy(static_cast<void*>(&header), legacy.data() + 4, sizeof header);
  header.pixelFormat = dds::PixelFormat{};
  header.pixelFormat.flags = dds::kFourCc;
  header.pixelFormat.fourCc = dds::FourCc("DX10");
  // With the old cube and volume bits gone, the type can come from the DX10 header alone, so a
  // reader that still went by the old bits would take a cube map for a 2D picture.
  header.caps2 = 0;
  const dds::HeaderDx10 dx10{dxgi, dimension, misc, arraySize, 0};
  std::vector<std::uint8_t> file(legacy.begin(), legacy.begin() + 4);
  auto put = [&](const auto& fields) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&fields);
    file.insert(file.end(), bytes, bytes + sizeof fields);
  };
  put(header);
  put(dx10);
  file.insert(file.end(), legacy.begin() + 4 + sizeof header, legacy.end());
  return file;
}

// The dimensions are Direct3D's resource dimensions, in which 1 is a buffer. A cube map has none
// of its own: it is a 2D texture with the cube flag among its misc flags, and its array size
// counts whole cube maps, not faces.
constexpr std::uint32_t kTexture1D = 2, kTexture2D = 3, kTexture3D = 4, kCubeFlag = 4;

}  // namespace

TEST(PictureInput, ADdsWithTheDx10HeaderReadsAsTheChunkFormatWhoseBytesItsDxgiFormatHolds) {
  using namespace PictureFormatCode;
  const struct {
    std::uint32_t dxgi;  // as Direct3D numbers them
    const char* name;
    PictureSpec spec;  // the chunk it is read for
    std::uint32_t dimension = kTexture2D;
    std::uint32_t misc = 0;
  } cases[] = {
      {71, "BC1_UNORM", MakePicture(kDXT1, 8, 8, 1)},
      {72, "BC1_UNORM_SRGB", MakePicture(kDXT1, 8, 8, 1)},
      {74, "BC2_UNORM", MakePicture(kDXT3, 8, 8, 1)},
      {75, "BC2_UNORM_SRGB", MakePicture(kDXT3, 8, 8, 1)},
      {77, "BC3_UNORM", MakePicture(kDXT5, 8, 8, 1)},
      {78, "BC3_UNORM_SRGB", MakePicture(kDXT5, 8, 8, 1)},
      {87, "B8G8R8A8_UNORM", MakePicture(kA8R8G8B8, 8, 4, 1)},
      {91, "B8G8R8A8_UNORM_SRGB", MakePicture(kA8R8G8B8, 8, 4, 1)},
      {88, "B8G8R8X8_UNORM", MakePicture(kX8R8G8B8, 8, 4, 1)},
      {93, "B8G8R8X8_UNORM_SRGB", MakePicture(kX8R8G8B8, 8, 4, 1)},
      {85, "B5G6R5_UNORM", MakePicture(kR5G6B5, 8, 4, 1)},
      {86, "B5G5R5A1_UNORM", MakePicture(kA1R5G5B5, 8, 4, 1)},
      {115, "B4G4R4A4_UNORM", MakePicture(kA4R4G4B4, 8, 4, 1)},
      {65, "A8_UNORM", MakePicture(kA8, 8, 4, 1)},
      {49, "R8G8_UNORM", MakePicture(kA8Y8, 8, 4, 1)},
      {71, "BC1_UNORM cube map", MakePicture(kDXT1, 8, 8, 1, false, PictureTypeCode::kCube), kTexture2D, kCubeFlag},
      {87, "B8G8R8A8_UNORM volume", MakePicture(kA8R8G8B8, 4, 4, 1, false, PictureTypeCode::kVolume, 2), kTexture3D},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChunkPicture chunk = PictureFor(c.spec);
    const InputPicture read = ReadPictureFile(WithDx10(ChunkDds(chunk, c.spec.raw), c.dxgi, c.dimension, c.misc), "in.dds");
    // Exactly one format is expected, as a DXGI format names its layout outright. The sRGB
    // variants hold the same bytes as the plain ones and must lead to the same chunk format.
    EXPECT_EQ(read.formats, std::vector<std::uint16_t>{c.spec.format});
    EXPECT_EQ(read.type, c.spec.type);
    EXPECT_EQ(read.depth, c.spec.type == PictureTypeCode::kVolume ? c.spec.depth : 1);
    EXPECT_EQ(read.levels, 2);
    const ImportedPicture imported = PrepareImport(read, chunk, {}, "in.dds");
    // The import must take the data as it stands, without decoding and encoding again, which would
    // lose quality in the BC formats. The raw bytes are compared with the chunk's own, including
    // the padding its faces may have.
    EXPECT_TRUE(imported.asStored);
    EXPECT_EQ(imported.raw, c.spec.raw);
  }
  // R8G8 shows red as the grey and green as the alpha, as A8Y8 does.
  const std::vector<std::uint8_t> rg = {200, 100, 200, 100, 200, 100, 200, 100};
  ChunkPicture greyAlpha = PictureFor(MakePicture(kA8Y8, 2, 2));
  const std::vector<std::uint8_t> r8g8 = WithDx10(EncodeDds(greyAlpha, LayoutOf(greyAlpha), rg), 49, kTexture2D);
  const ImportedPicture colour = PrepareImport(ReadPictureFile(r8g8, "rg.dds"), PictureFor(MakePicture(kA8R8G8B8, 2, 2)), {}, "rg.dds");
  EXPECT_FALSE(colour.asStored);
  EXPECT_EQ(std::vector<std::uint8_t>(colour.raw.begin(), colour.raw.begin() + 4), (std::vector<std::uint8_t>{200, 200, 200, 100}));
}

TEST(PictureInput, ADx10HeaderOfAnArrayOrADimensionNoChunkHoldsIsRefused) {
  using namespace PictureFormatCode;
  const PictureSpec flat = MakePicture(kDXT1, 8, 8), cube = MakePicture(kDXT1, 8, 8, 0, false, PictureTypeCode::kCube);
  const std::vector<std::uint8_t> flatDds = ChunkDds(PictureFor(flat), flat.raw), cubeDds = ChunkDds(PictureFor(cube), cube.raw);
  const struct {
    const char* what;
    std::vector<std::uint8_t> file;
    const char* says;
  } cases[] = {
      {"an array of two", WithDx10(flatDds, 71, kTexture2D, 0, 2), "its DX10 header gives an array of 2 pictures, and a chunk holds one"},
      {"an array of two cube maps", WithDx10(cubeDds, 71, kTexture2D, kCubeFlag, 2), "gives an array of 2 cube maps"},
      {"a 1D texture", WithDx10(flatDds, 71, kTexture1D), "its DX10 header makes it a 1D texture, and a chunk holds 2D, cube"},
      {"a buffer", WithDx10(flatDds, 71, 1), "its DX10 header makes it a buffer"},
      {"no dimension", WithDx10(flatDds, 71, 0), "its DX10 header gives its dimension as 0, which no chunk holds"},
      {"BC6H, which no chunk holds nor is read", WithDx10(flatDds, 95, kTexture2D), "its format, BC6H_UF16, is none"},
  };
  for (const auto& c : cases) {
    const std::string refusal = RefusalOf(c.file);
    EXPECT_EQ(refusal.rfind("\"in.pic\" cannot be imported: ", 0), 0u) << c.what << ": " << refusal;
    EXPECT_NE(refusal.find(c.says), std::string::npos) << c.what << ": " << refusal;
  }
}

TEST(PictureImport, ADdsThatExtractWroteIsTakenAsStoredAndAPngOfAnUncompressedChunkGivesItsBytes) {
  using namespace PictureFormatCode;
  const PictureSpec specs[] = {
      MakePicture(kA8R8G8B8, 4, 4, 2, true, PictureTypeCode::kCube), MakePicture(kDXT5, 16, 8, 4),
      MakePicture(kA8R8G8B8, 4, 2, 1, false, PictureTypeCode::kVolume, 2), MakePicture(kAY8, 8, 8),
      MakePicture(kR5G6B5, 8, 4, 3, true), MakePicture(kA8R8G8B8, 8, 8, 0, true)};
  for (const PictureSpec& spec : specs) {
    const ChunkPicture chunk = PictureFor(spec);
    SCOPED_TRACE(DescribePicture(chunk));
    const ImportedPicture dds = PrepareImport(ReadPictureFile(ChunkDds(chunk, spec.raw), "in.dds"), chunk, {}, "in.dds");
    EXPECT_TRUE(dds.asStored);
    // Compared with `raw` and not with the packed data: a DDS has neither swizzling nor padding,
    // so the import has to bring both back for the chunk to get its very bytes again.
    EXPECT_EQ(dds.raw, spec.raw);
    EXPECT_EQ(dds.picture.width, chunk.width);
    EXPECT_EQ(dds.picture.height, chunk.height);
    EXPECT_EQ(dds.picture.depth, chunk.depth);
    EXPECT_EQ(dds.picture.format, chunk.format);
    EXPECT_EQ(dds.picture.mipmaps, chunk.mipmaps);
    // Flag 0x2 marks compressed data and must agree with the format, also where the chunk's own
    // flags did not. Swizzling is kept from the chunk, except for the block formats, which are
    // never swizzled.
    EXPECT_EQ((dds.picture.flags & 0x2) != 0, FindFormat(chunk.format)->blocks);
    EXPECT_EQ(dds.picture.swizzled(), chunk.swizzled() && !FindFormat(chunk.format)->blocks);
    // A PNG holds eight bits a channel and one level, so the way through it is free of loss just
    // for a chunk of this format without mipmaps; the last of the specs is the one that fits.
    // `asStored` is false there although the bytes are equal, because they were encoded anew.
    if (chunk.format == kA8R8G8B8 && chunk.mipmaps == 0) {
      // Eight bits a channel: the PNG's texels are the chunk's, swizzled where it is.
      const ImportedPicture png = PrepareImport(ReadPictureFile(ChunkPng(chunk, spec.raw, 0), "in.png"), chunk, {}, "in.png");
      EXPECT_FALSE(png.asStored);
      EXPECT_EQ(png.raw, spec.raw);
    }
  }
}

TEST(PictureImport, APictureOfAnotherSizeAndFormatGetsItsFieldsAndAFullChain) {
  using namespace PictureFormatCode;
  const PictureSpec old = MakePicture(kA8R8G8B8, 8, 8, 0, true);
  ChunkPicture chunk = PictureFor(old);
  chunk.flags |= 0x10;  // a flag of its own, kept
  std::vector<std::uint8_t> rgba(32 * 16 * 4, 200);
  const InputPicture input = ReadPictureFile(EncodePng(rgba, 32, 16), "wide.png");
  ImportOptions options;
  options.format = kDXT1;
  options.mipmaps = 99;  // the whole chain
  const ImportedPicture out = PrepareImport(input, chunk, options, "wide.png");
  EXPECT_EQ(out.picture.width, 32);
  EXPECT_EQ(out.picture.height, 16);
  EXPECT_EQ(out.picture.format, kDXT1);
  EXPECT_EQ(out.picture.mipmaps, 5);  // 32x16 down to 1x1
  // Compressed, not swizzled (DXT never is), every other flag kept.
  EXPECT_EQ(out.picture.flags, (chunk.flags & ~0xA) | 0x2);
  // The mask above clears 0x8 together with 0x2 and sets 0x2 again, so a swizzle mark from the old
  // data cannot stay on a compressed picture. A flag that has nothing to do with the layout must
  // come through the import.
  EXPECT_NE(out.picture.flags & 0x10, 0);
  // The whole chain (360 bytes), padded to 128 bytes as retail maps hold it.
  EXPECT_EQ(LayoutOf(out.picture).size, 256 + 64 + 16 + 8 + 8 + 8);
  // The blocks by level are 32, 8, 2, 1, 1 and 1, at 8 bytes each, 360 in all. The next multiple
  // of 128 is 384, so the data is longer than the layout's size and the two must not be taken for
  // each other.
  EXPECT_EQ(out.raw.size(), 384u);
  // Decoded again, every level is the grey it was made of.
  const DecodedPicture back = DecodeChunkPicture(out.picture, out.raw, 3);
  EXPECT_EQ(back.width, 4);
  // Five bits cannot hold 200: 24 widens to 198 and 25 to 206. A difference of two is therefore
  // allowed, even for a picture of one grey.
  EXPECT_NEAR(back.rgba[0], 200, 2);
}

TEST(PictureImport, APictureThatTheChunkCannotTakeIsRefused) {
  using namespace PictureFormatCode;
  const PictureSpec flat = MakePicture(kA8R8G8B8, 4, 4, 0, true);
  const PictureSpec cube = MakePicture(kA8R8G8B8, 4, 4, 0, false, PictureTypeCode::kCube);
  // Ninety-six bytes, enough for the largest of the small PNGs below, 6 × 4 at four bytes a texel;
  // the 3 × 2 and 4 × 4 ones use just the first part of it.
  const std::vector<std::uint8_t> odd(6 * 4 * 4, 9);
  ImportOptions palette;
  palette.format = kP8;
  const std::vector<std::uint8_t> wide(std::size_t{6} * 16385 * 4, 9);
  // DXT1 of 16384x8200: 67 MB stored, 537 MB decoded.
  ChunkPicture deep = PictureFor(MakePicture(kDXT1, 4, 4));
  // The stored size is small enough to be read, but decoding takes 16384 * 8200 * 4 = 537395200
  // bytes. At this width the limit is reached at 8192 rows, so the picture is a mere eight rows
  // over it.
  deep.width = 16384;
  deep.height = 8200;
  const struct {
    const char* what;
    // Each case is kept as a call to be made later, so that the reading of the file as well as the
    // import runs inside MapErrorOf and a refusal by either is caught.
    std::function<void()> run;
    const char* says;
  } cases[] = {
      {"a cube DDS for a 2D chunk", [&] { (void)PrepareImport(ReadPictureFile(ChunkDds(PictureFor(cube), cube.raw), "c.dds"), PictureFor(flat), {}, "c.dds"); },
       "it is a cube picture and the chunk holds a 2d one"},
      {"a 2D PNG for a cube chunk", [&] { (void)PrepareImport(ReadPictureFile(EncodePng(odd, 3, 2), "f.png"), PictureFor(cube), {}, "f.png"); },
       "is 3 wide, not 6 parts side by side"},
      {"a side that is no power of two for a swizzled chunk", [&] { (void)PrepareImport(ReadPictureFile(EncodePng(odd, 6, 4), "s.png"), PictureFor(flat), {}, "s.png"); },
       "its picture is 6x4, and a swizzled chunk's sides must be powers of two"},
      {"a palettized format", [&] { (void)PrepareImport(ReadPictureFile(EncodePng(odd, 4, 4), "p.png"), PictureFor(MakePicture(kA8, 4, 4)), palette, "p.png"); },
       "a picture cannot be written in the format P8"},
      {"a 2D picture wider than any chunk's", [&] { (void)PrepareImport(ReadPictureFile(EncodePng(wide, 16385, 1), "w.png"), PictureFor(MakePicture(kA8R8G8B8, 4, 4)), {}, "w.png"); },
       "its picture is 16385x1, and a picture may be at most 16384 texels a side"},
      {"cube faces wider than any chunk's", [&] { (void)PrepareImport(ReadPictureFile(EncodePng(wide, 6 * 16385, 1), "c.png"), PictureFor(cube), {}, "c.png"); },
       "each of its 6 faces is 16385x1, and a picture may be at most 16384 texels a side"},
      {"a DDS to decode larger than one picture may take", [&] {
         const PictureLayout layout = LayoutOf(deep);
         const std::vector<std::uint8_t> dds = EncodeDds(deep, layout, std::vector<std::uint8_t>(static_cast<std::size_t>(layout.size)));
         (void)PrepareImport(ReadPictureFile(dds, "d.dds"), PictureFor(MakePicture(kA8R8G8B8, 4, 4)), {}, "d.dds");
       },
       "its picture would take 537395200 bytes decoded (16384x8200 RGBA texels), more than the 536870912 one picture may take"},
  };
  for (const auto& c : cases) {
    const std::string refusal = MapErrorOf(c.run);
    EXPECT_NE(refusal.find(c.says), std::string::npos) << c.what << ": " << refusal;
  }
}

TEST(PictureImport, APictureNeedsAResizeOnlyWhereTheChunkTakesPowersOfTwoAndPrepareImportMakesThatSize) {
  using namespace PictureFormatCode;
  const ChunkPicture swizzled = PictureFor(MakePicture(kA8R8G8B8, 4, 4, 0, true));
  const ChunkPicture flat = PictureFor(MakePicture(kA8R8G8B8, 4, 4));
  const ChunkPicture cube = PictureFor(MakePicture(kA8R8G8B8, 4, 4, 0, false, PictureTypeCode::kCube));
  const struct {
    const char* what;
    ChunkPicture old;
    std::uint16_t format;
    int width, height;  // of the PNG
    std::optional<PictureResize> needed;
  } cases[] = {
      {"a swizzled chunk, sides of no power of two", swizzled, kA8R8G8B8, 30, 34, PictureResize{30, 34, 32, 32}},
      {"a swizzled chunk, to the nearest power each side", swizzled, kA8R8G8B8, 100, 40, PictureResize{100, 40, 128, 32}},
      {"a swizzled chunk, powers of two", swizzled, kA8R8G8B8, 32, 8, std::nullopt},
      {"a chunk that is not swizzled", flat, kA8R8G8B8, 30, 34, std::nullopt},
      {"a swizzled chunk written as DXT, which is never swizzled", swizzled, kDXT1, 28, 36, std::nullopt},
      {"a cube map's faces of no power of two, made square", cube, kA8R8G8B8, 6 * 24, 40, PictureResize{24, 40, 32, 32}},
      {"a cube map's faces of powers of two", cube, kA8R8G8B8, 6 * 16, 16, std::nullopt},
      {"a cube map's PNG that is not six faces, refused for that", cube, kA8R8G8B8, 33, 34, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The picture is one flat value, as just its size matters here. For a cube map the PNG is six
    // faces side by side, so its width is six times that of a face, while the sizes needed are
    // those of a single face.
    const InputPicture input =
        ReadPictureFile(EncodePng(std::vector<std::uint8_t>(static_cast<std::size_t>(c.width) * c.height * 4, 200), c.width, c.height), "p.png");
    // Each side goes to its nearest power of two, up or down: 100 is 28 from 128 and 36 from 64,
    // so it grows, and 40 is 8 from 32, so it shrinks. A cube map's face has to stay square, so 24
    // × 40 becomes 32 × 32. No value means that nothing is to be asked, also where the picture is
    // going to be refused for another reason.
    const std::optional<PictureResize> needed = NeededResize(input, c.old, c.format);
    ASSERT_EQ(needed.has_value(), c.needed.has_value());
    if (!needed) continue;
    EXPECT_EQ(std::tie(needed->width, needed->height, needed->toWidth, needed->toHeight),
              std::tie(c.needed->width, c.needed->height, c.needed->toWidth, c.needed->toHeight));
    ImportOptions options;
    options.format = c.format;
    // The prediction is held against the import itself: without the option it has to refuse the
    // picture and name the option, and with it the result must have exactly the size foretold. If
    // the two drifted apart, a user would be told one size and get another.
    EXPECT_NE(MapErrorOf([&] { (void)PrepareImport(input, c.old, options, "p.png"); })
                  .find("sides must be powers of two (--resize resizes it)"),
              std::string::npos);
    options.resize = true;
    const ImportedPicture resized = PrepareImport(input, c.old, options, "p.png");
    EXPECT_EQ(resized.picture.width, needed->toWidth);
    EXPECT_EQ(resized.picture.height, needed->toHeight);
  }
}

namespace {

// Reads the PNG back with stb_image, a reader that is not the program's own writer, and asks for
// four channels whatever the file holds. If it fails, the result is empty, so the comparison with
// the picture fails too and no null pointer is read.
std::vector<std::uint8_t> PngPixels(const std::vector<std::uint8_t>& png, int& width, int& height) {
  int channels = 0;
  unsigned char* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4);
  std::vector<std::uint8_t> rgba;
  if (pixels != nullptr) rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return rgba;
}

// stb's writer hands over its output through this callback and may call it more than once, so the
// bytes are added to the vector behind `context` and do not replace what is there.
void AppendTo(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

}  // namespace

TEST(PictureFiles, APngHoldsTheDecodedPixelsExactlyAndIsAsSmallAsTheWriterBefore) {
  // Every chunk of the sample (each of its formats, a swizzled one, a cube map), decoded and
  // written as a PNG; the writer the PNGs were written with before (stb's) as the yardstick.
  const BuiltMap built = BuildMap(SampleSpec());
  std::size_t ours = 0, before = 0;
  for (const BuiltChunk& chunk : built.chunks) {
    const ChunkPicture picture = ReadChunkPicture(built.map, chunk.offset);
    SCOPED_TRACE(DescribePicture(picture));
    const DecodedPicture decoded = DecodeChunkPicture(picture, chunk.raw, 0);
    const std::vector<std::uint8_t> png = EncodePng(decoded.rgba, decoded.width, decoded.height);
    int width = 0, height = 0;
    EXPECT_EQ(PngPixels(png, width, height), decoded.rgba);
    EXPECT_EQ(width, decoded.width);
    EXPECT_EQ(height, decoded.height);
    // The signature is 8 bytes, then come the chunk's length and type and the width and height, 4
    // bytes each, which puts the bit depth at byte 24 and the colour type at 25. They are checked
    // in the file because the reader above would turn other kinds into RGBA as well.
    EXPECT_EQ(png[24], 8);  // 8-bit
    EXPECT_EQ(png[25], 6);  // RGBA
    std::vector<std::uint8_t> old;
    ASSERT_NE(stbi_write_png_to_func(AppendTo, &old, decoded.width, decoded.height, 4, decoded.rgba.data(), decoded.width * 4), 0);
    ours += png.size();
    before += old.size();
  }
  std::printf("the sample's PNGs: %zu bytes, %zu with the writer before\n", ours, before);
  // The totals are compared and not each picture, because one writer may do better on some
  // pictures and worse on others; together the files may be up to a tenth larger.
  EXPECT_LE(static_cast<double>(ours), 1.1 * static_cast<double>(before));
}

TEST(PictureData, APreviewIsTheWholePictureAveragedDownToFit) {
  using namespace PictureFormatCode;
  const struct {
    PictureSpec spec;
    int width, height;  // of the preview, to fit in 32 x 32
  } cases[] = {
      {MakePicture(kDXT5, 100, 60, 2), 32, 19},                  // rows of blocks, a partial one at the bottom
      {MakePicture(kA8R8G8B8, 64, 128, 0, true), 16, 32},         // swizzled
      {MakePicture(kA1R5G5B5, 70, 33), 32, 15},                  // texel rows, four at a time
      {MakePicture(kR5G6B5, 16, 16, 0, true, 2), 32, 5},         // a cube map's faces side by side
      {MakePicture(kDXT1, 20, 24), 20, 24},                      // fits already: itself
  };
  for (const auto& c : cases) {
    // The longer side becomes 32 and the other is scaled and rounded down: 100 × 60 gives 60 * 32
    // / 100 = 19, and six faces of 16 × 16, taken as one picture of 96 × 16, give 32 × 5. A
    // picture that fits already is not enlarged.
    const ChunkPicture picture = PictureFor(c.spec);
    SCOPED_TRACE(DescribePicture(picture));
    const DecodedPicture whole = DecodeChunkPicture(picture, c.spec.raw, 0);
    const DecodedPicture preview = ChunkPreview(picture, c.spec.raw, 32);
    ASSERT_EQ(preview.width, c.width);
    ASSERT_EQ(preview.height, c.height);
    // Each pixel: the texels it covers, colour weighted by alpha, worked out from the whole picture.
    for (int py = 0; py < preview.height; ++py) {
      for (int px = 0; px < preview.width; ++px) {
        double sum[4] = {}, texels = 0;
        for (int y = 0; y < whole.height; ++y) {
          // A texel belongs to the preview row its own row scales to, rounded down, so each texel
          // counts for exactly one pixel. With 60 rows brought to 19, rows 0 to 3 go to row 0,
          // since 3 * 19 / 60 is below 1, and row 4 begins the next.
          if (y * preview.height / whole.height != py) continue;
          for (int x = 0; x < whole.width; ++x) {
            if (x * preview.width / whole.width != px) continue;
            const std::uint8_t* t = &whole.rgba[(static_cast<std::size_t>(y) * whole.width + x) * 4];
            // Weighting by alpha keeps the hidden colour of transparent texels from tinting the
            // edges: one opaque red texel beside three transparent black ones stays pure red at a
            // quarter of the alpha, where a plain average would turn it dark.
            for (int k = 0; k < 3; ++k) sum[k] += t[k] * t[3];
            sum[3] += t[3];
            ++texels;
          }
        }
        const std::uint8_t* got = &preview.rgba[(static_cast<std::size_t>(py) * preview.width + px) * 4];
        EXPECT_NEAR(got[3], sum[3] / texels, 0.51) << px << "," << py;
        // A pixel whose texels are all transparent has no weight to divide by, so its colour is
        // left unchecked. The tolerance is half a step for rounding to a whole byte and a little
        // more for the floating-point sums.
        for (int k = 0; k < 3 && sum[3] > 0; ++k) EXPECT_NEAR(got[k], sum[k] / sum[3], 0.51) << px << "," << py << " " << k;
      }
    }
  }
}
