// Picture files as the tools modders use write them, each imported into a chunk and read back
// against the texels it was made of: TGA origins and alpha signs, the uncompressed DDS layouts of
// any masks and DX10's R8G8B8A8, BC4, BC5 and BC7 blocks; and what is refused: damaged PNG
// chunks, DDS formats no chunk holds and none is read from, each by its name.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "MapErrorOf.h"
#include "PictureMaker.h"
#include "WriterLayouts.h"
#include "pictures/ChunkPicture.h"
#include "pictures/PictureData.h"
#include "pictures/PictureFiles.h"
#include "pictures/PictureFormat.h"
#include "pictures/PictureImport.h"
#include "pictures/PictureInput.h"

using namespace sablewren;

namespace {

using namespace PictureFormatCode;

// DDS pixel format flags, as the format defines them.
constexpr std::uint32_t kRgb = 0x40, kLuminance = 0x20000, kAlphaPixels = 0x1, kAlphaOnly = 0x2, kFourCc = 0x4,
                        kPalette8 = 0x20, kBump = 0x80000, kYuv = 0x200;

// What the file shows once imported into an uncompressed chunk of its type (which loses nothing)
// and read back: every face or slice side by side, the full level.
KnownPicture Imported(const std::vector<std::uint8_t>& file, std::uint16_t type = PictureTypeCode::kFlat, int depth = 1,
                      std::string* decodedFrom = nullptr) {
  const InputPicture input = ReadPictureFile(file, "in.pic");
  const PictureSpec chunk = MakePicture(kA8R8G8B8, 4, 4, 0, false, type, static_cast<std::uint8_t>(depth));
  const ImportedPicture imported = PrepareImport(input, PictureFor(chunk), {}, "in.pic");
  if (decodedFrom != nullptr) *decodedFrom = imported.decodedFrom;
  const DecodedPicture back = DecodeChunkPicture(imported.picture, imported.raw, 0);
  return {back.width, back.height, back.rgba};
}

// Texel (x, y) of a picture as "r g b a", for a failure's message.
std::string TexelText(const KnownPicture& p, int x, int y) {
  const std::uint8_t* t = &p.rgba[4 * (static_cast<std::size_t>(y) * p.width + x)];
  return std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]) + " " + std::to_string(t[3]);
}

// The first texel where two pictures differ, or "" where they are the same.
std::string FirstDifference(const KnownPicture& got, const KnownPicture& want) {
  if (got.width != want.width || got.height != want.height) {
    return std::to_string(got.width) + "x" + std::to_string(got.height) + " for " + std::to_string(want.width) + "x" +
           std::to_string(want.height);
  }
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      if (TexelText(got, x, y) != TexelText(want, x, y)) {
        return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + TexelText(got, x, y) + " for " + TexelText(want, x, y);
      }
    }
  }
  return "";
}

KnownPicture Opaque(KnownPicture p) {
  for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
  return p;
}

// A picture whose rows hold runs of equal texels (three, three, one), as run-length coding packs
// them, and no two rows or halves alike, so that a mirrored or flipped reading shows.
KnownPicture RunsPicture() {
  const KnownPicture base = TestPicture(3, 2, 5);
  KnownPicture p{7, 2, {}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 7; ++x) {
      const std::uint8_t* t = &base.rgba[4 * (static_cast<std::size_t>(y) * 3 + x / 3)];
      p.rgba.insert(p.rgba.end(), t, t + 4);
    }
  }
  return p;
}

}  // namespace

TEST(WriterLayouts, ATgaOfEachOriginAndCodingComesInAsItsWriterDrewIt) {
  const KnownPicture picture = RunsPicture();
  for (const bool runLength : {false, true}) {
    for (const bool topFirst : {false, true}) {
      for (const bool rightToLeft : {false, true}) {
        TgaLayout layout;
        layout.runLength = runLength;
        layout.topFirst = topFirst;
        layout.rightToLeft = rightToLeft;
        SCOPED_TRACE(std::string(runLength ? "run-length coded, " : "") + (topFirst ? "top" : "bottom") +
                     (rightToLeft ? " right" : " left"));
        EXPECT_EQ(FirstDifference(Imported(TgaFile(picture, layout)), picture), "");
      }
    }
  }
}

TEST(WriterLayouts, ATgaThatSaysItHasNoAlphaIsOpaqueAndTheExtensionAreaWinsOverTheHeader) {
  const KnownPicture picture = TestPicture(5, 3, 2);
  const struct {
    const char* writer;
    int alphaBits;
    std::optional<int> attributesType;
    bool footer;
    bool alpha;
  } cases[] = {
      {"ImageMagick, Pillow: 8 alpha bits, no extension area", 8, std::nullopt, false, true},
      {"Pillow's footer without an extension area", 8, std::nullopt, true, true},
      {"0 alpha bits (BGRX), no extension area", 0, std::nullopt, false, false},
      {"0 alpha bits and the footer", 0, std::nullopt, true, false},
      {"extension: useful alpha", 8, 3, true, true},
      {"extension: premultiplied alpha", 8, 4, true, true},
      {"extension: no alpha data, the header 8 bits", 8, 0, true, false},
      {"extension: undefined, may be ignored", 8, 1, true, false},
      {"extension: undefined, to be kept", 8, 2, true, false},
      {"extension: useful alpha, the header 0 bits", 0, 3, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.writer);
    TgaLayout layout;
    layout.alphaBits = c.alphaBits;
    layout.attributesType = c.attributesType;
    layout.footer = c.footer;
    EXPECT_EQ(FirstDifference(Imported(TgaFile(picture, layout)), c.alpha ? picture : Opaque(picture)), "");
  }
  TgaLayout rgb;
  rgb.bits = 24;
  rgb.alphaBits = 0;
  EXPECT_EQ(FirstDifference(Imported(TgaFile(picture, rgb)), Opaque(picture)), "");
}

TEST(WriterLayouts, EveryUncompressedDdsLayoutItsMasksDescribeImportsAsItsTexels) {
  const MaskLayout layouts[] = {
      // Pillow's RGB, ImageMagick's dds:compression=none of an opaque picture, GIMP's RGB8.
      {"R8G8B8", kRgb, 24, {0xFF0000, 0x00FF00, 0x0000FF, 0}},
      {"X1R5G5B5", kRgb, 16, {0x7C00, 0x03E0, 0x001F, 0}},
      {"A8B8G8R8", kRgb | kAlphaPixels, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}},
      {"X8B8G8R8", kRgb, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}},
      // An alpha mask without ALPHAPIXELS holds no alpha.
      {"X8R8G8B8", kRgb, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
      {"X4R4G4B4", kRgb, 16, {0x0F00, 0x00F0, 0x000F, 0}},
      {"R3G3B2", kRgb, 8, {0xE0, 0x1C, 0x03, 0}},
      {"A8R3G3B2", kRgb | kAlphaPixels, 16, {0x00E0, 0x001C, 0x0003, 0xFF00}},
      {"A2B10G10R10", kRgb | kAlphaPixels, 32, {0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000}},
      {"G8R8", kRgb, 16, {0x00FF, 0xFF00, 0, 0}},
      {"A4L4", kLuminance | kAlphaPixels, 8, {0x0F, 0, 0, 0xF0}},
      {"L16", kLuminance, 16, {0xFFFF, 0, 0, 0}},
      {"A8L8 as GIMP writes it, its alpha high", kLuminance | kAlphaPixels, 16, {0x00FF, 0, 0, 0xFF00}},
      {"A16", kAlphaOnly, 16, {0, 0, 0, 0xFFFF}},
  };
  const KnownPicture picture = TestPicture(5, 3, 1);
  for (const MaskLayout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    std::string decodedFrom;
    const KnownPicture back = Imported(MaskDds(picture, layout), PictureTypeCode::kFlat, 1, &decodedFrom);
    EXPECT_EQ(FirstDifference(back, KeptByMasks(picture, layout)), "");
    const std::string name = layout.name;
    if (name.find(' ') == std::string::npos) {
      EXPECT_EQ(decodedFrom, name);
    } else {
      EXPECT_EQ(decodedFrom, "");  // A8L8 is a chunk format's own
    }
  }
}

TEST(WriterLayouts, Dx10R8G8B8A8AndAnArrayOfSizeNoneImportAsTheirTexels) {
  const KnownPicture picture = TestPicture(5, 3, 3);
  for (const std::uint32_t dxgi : {28u, 29u}) {  // R8G8B8A8_UNORM, and _SRGB read as it
    for (const std::uint32_t arraySize : {1u, 0u}) {
      SCOPED_TRACE(std::to_string(dxgi) + ", array size " + std::to_string(arraySize));
      DdsFileSpec spec;
      spec.width = picture.width;
      spec.height = picture.height;
      spec.dxgi = dxgi;
      spec.arraySize = arraySize;
      std::string decodedFrom;
      EXPECT_EQ(FirstDifference(Imported(DdsFile(spec, picture.rgba), PictureTypeCode::kFlat, 1, &decodedFrom), picture), "");
      EXPECT_EQ(decodedFrom, dxgi == 28 ? "R8G8B8A8_UNORM" : "R8G8B8A8_UNORM_SRGB");
    }
  }
}

TEST(WriterLayouts, ADecodedLayoutsCubeFacesAndVolumeSlicesComeInOrderPastTheirMipLevels) {
  const MaskLayout r8g8b8{"R8G8B8", kRgb, 24, {0xFF0000, 0x00FF00, 0x0000FF, 0}};
  for (const std::uint16_t type : {PictureTypeCode::kCube, PictureTypeCode::kVolume}) {
    SCOPED_TRACE(PictureTypeName(type));
    const int parts = type == PictureTypeCode::kCube ? 6 : 2;
    // Each face with its chain of 4x4, 2x2 and 1x1; a volume's levels each with its slices.
    std::vector<std::uint8_t> data;
    KnownPicture want{4 * parts, 4, std::vector<std::uint8_t>(static_cast<std::size_t>(4 * parts) * 4 * 4)};
    for (int part = 0; part < (type == PictureTypeCode::kCube ? parts : 1); ++part) {
      for (int level = 0; level < 3; ++level) {
        const int side = 4 >> level;
        for (int slice = 0; slice < (type == PictureTypeCode::kVolume ? std::max(parts >> level, 1) : 1); ++slice) {
          const KnownPicture texels = Opaque(TestPicture(side, side, 10 * (part + slice) + level));
          const std::vector<std::uint8_t> packed = PackMasks(texels, r8g8b8);
          data.insert(data.end(), packed.begin(), packed.end());
          if (level != 0) continue;
          for (int y = 0; y < 4; ++y) {
            std::copy_n(&texels.rgba[static_cast<std::size_t>(y) * 16], 16,
                        &want.rgba[(static_cast<std::size_t>(y) * want.width + 4 * (part + slice)) * 4]);
          }
        }
      }
    }
    DdsFileSpec spec = MaskDdsSpec(r8g8b8, 4, 4);
    spec.levels = 3;
    spec.cube = type == PictureTypeCode::kCube;
    spec.volume = type == PictureTypeCode::kVolume;
    spec.depth = spec.volume ? parts : 1;
    EXPECT_EQ(FirstDifference(Imported(DdsFile(spec, data), type, spec.depth), want), "");
    // One byte short of its last level is cut short.
    data.pop_back();
    EXPECT_NE(MapErrorOf([&] { (void)ReadPictureFile(DdsFile(spec, data), "in.pic"); }).find("cut short"), std::string::npos);
  }
}

namespace {

// BC4's palette of a block, as Direct3D defines it: 8 values when red0 > red1, else 6 and 0 and 255.
std::array<double, 8> Bc4Palette(int r0, int r1) {
  std::array<double, 8> p{double(r0), double(r1)};
  for (int i = 2; i < 8; ++i) {
    p[i] = r0 > r1 ? ((8 - i) * r0 + (i - 1) * r1) / 7.0 : i == 6 ? 0 : i == 7 ? 255 : ((6 - i) * r0 + (i - 1) * r1) / 5.0;
  }
  return p;
}

// BC7's 4-bit weights, as Direct3D gives them.
constexpr std::array<int, 16> kBc7Weights{0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

std::array<int, 16> Indices(int seed, int top) {
  std::array<int, 16> indices{};
  for (int i = 0; i < 16; ++i) indices[static_cast<std::size_t>(i)] = (i * 7 + seed * 3 + i / 5) % top;
  return indices;
}

}  // namespace

// A 6x5 picture of 2 x 2 blocks (the right and bottom ones cut by the picture's edge), each block
// made in the format's own bit layout, imported and read back against what the format defines:
// BC7's interpolation exactly, BC4's within a step of rounding where it interpolates.
TEST(WriterLayouts, Bc4Bc5AndBc7BlocksAreDecodedAsDirect3DDefinesThem) {
  const std::array<std::array<int, 2>, 4> bc4Ends{{{200, 40}, {10, 90}, {0, 255}, {77, 77}}};
  const struct {
    const char* name;
    std::optional<std::uint32_t> dxgi;
    std::uint32_t fourCc;
    int channels;  // 1 BC4, 2 BC5, 4 BC7
  } formats[] = {
      {"BC4_UNORM", 80, 0, 1},  {"ATI1", std::nullopt, 0x31495441, 1}, {"BC4U", std::nullopt, 0x55344342, 1},
      {"BC5_UNORM", 83, 0, 2},  {"ATI2", std::nullopt, 0x32495441, 2}, {"BC5U", std::nullopt, 0x55354342, 2},
      {"BC7_UNORM", 98, 0, 4},  {"BC7_UNORM_SRGB", 99, 0, 4},
  };
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    std::vector<std::uint8_t> data;
    std::vector<std::array<double, 4>> want(6 * 5);
    for (int block = 0; block < 4; ++block) {
      std::array<std::array<double, 4>, 16> texels{};
      if (f.channels < 4) {
        for (int c = 0; c < f.channels; ++c) {  // BC5: red's block, then green's
          const auto [r0, r1] = bc4Ends[static_cast<std::size_t>((block + c) % 4)];
          const std::array<int, 16> indices = Indices(block + 3 * c, 8);
          const auto b = Bc4Block(static_cast<std::uint8_t>(r0), static_cast<std::uint8_t>(r1), indices);
          data.insert(data.end(), b.begin(), b.end());
          const auto palette = Bc4Palette(r0, r1);
          for (std::size_t t = 0; t < 16; ++t) texels[t][static_cast<std::size_t>(c)] = palette[static_cast<std::size_t>(indices[t])];
        }
        for (auto& t : texels) {
          if (f.channels == 1) t = {t[0], t[0], t[0], 255};  // BC4 as grey
          else t = {t[0], t[1], 0, 255};                      // BC5 as red and green
        }
      } else {
        const std::array<std::array<std::uint8_t, 4>, 2> ends{{{static_cast<std::uint8_t>(20 + 30 * block), 127, 3, 64},
                                                                {100, static_cast<std::uint8_t>(10 * block), 120, 127}}};
        const std::array<int, 2> pBits{block % 2, 1};
        std::array<int, 16> indices = Indices(block, 16);
        indices[0] %= 8;  // the anchor index has 3 bits
        const auto b = Bc7Mode6Block(ends, pBits, indices);
        data.insert(data.end(), b.begin(), b.end());
        for (std::size_t t = 0; t < 16; ++t) {
          const int w = kBc7Weights[static_cast<std::size_t>(indices[t])];
          for (std::size_t c = 0; c < 4; ++c) {
            const int e0 = ends[0][c] << 1 | pBits[0], e1 = ends[1][c] << 1 | pBits[1];
            texels[t][c] = ((64 - w) * e0 + w * e1 + 32) >> 6;
          }
        }
      }
      for (std::size_t t = 0; t < 16; ++t) {
        const int x = (block % 2) * 4 + static_cast<int>(t % 4), y = (block / 2) * 4 + static_cast<int>(t / 4);
        if (x < 6 && y < 5) want[static_cast<std::size_t>(y * 6 + x)] = texels[t];
      }
    }
    DdsFileSpec spec;
    spec.width = 6;
    spec.height = 5;
    spec.dxgi = f.dxgi;
    spec.pixelFlags = kFourCc;
    spec.fourCc = f.fourCc;
    std::string decodedFrom;
    const KnownPicture back = Imported(DdsFile(spec, data), PictureTypeCode::kFlat, 1, &decodedFrom);
    EXPECT_EQ(decodedFrom, f.name);
    ASSERT_EQ(back.width, 6);
    ASSERT_EQ(back.height, 5);
    // BC4's interpolation is rounded as each decoder rounds it; BC7's is defined exactly.
    const double tolerance = f.channels < 4 ? 1.0 : 0.0;
    int wrong = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      for (std::size_t c = 0; c < 4; ++c) {
        if (std::abs(back.rgba[4 * i + c] - want[i][c]) > tolerance) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
    // One byte short is cut short.
    data.pop_back();
    EXPECT_NE(MapErrorOf([&] { (void)ReadPictureFile(DdsFile(spec, data), "in.pic"); }).find("cut short"), std::string::npos);
  }
}

TEST(WriterLayouts, ADdsFormatNoChunkHoldsNorIsReadIsRefusedByItsNameSayingAPngImports) {
  auto dx10 = [](std::uint32_t dxgi) {
    DdsFileSpec spec;
    spec.dxgi = dxgi;
    return spec;
  };
  auto legacy = [](std::uint32_t flags, std::uint32_t fourCc, std::uint32_t bits, std::array<std::uint32_t, 4> masks) {
    DdsFileSpec spec;
    spec.pixelFlags = flags;
    spec.fourCc = fourCc;
    spec.bits = bits;
    spec.masks = masks;
    return spec;
  };
  const struct {
    DdsFileSpec spec;
    const char* name;
  } cases[] = {
      {dx10(95), "BC6H_UF16"},
      {dx10(96), "BC6H_SF16"},
      {dx10(97), "BC7_TYPELESS"},
      {dx10(81), "BC4_SNORM"},
      {dx10(84), "BC5_SNORM"},
      {dx10(70), "BC1_TYPELESS"},
      {dx10(10), "R16G16B16A16_FLOAT"},
      {dx10(113), "P8"},
      {dx10(200), "DXGI format 200"},
      {legacy(kFourCc, 0x32545844, 0, {}), "DXT2"},
      {legacy(kFourCc, 0x53344342, 0, {}), "BC4S"},
      {legacy(kFourCc, 113, 0, {}), "A16B16G16R16F"},
      {legacy(kFourCc, 0x01020304, 0, {}), "FourCC 0x01020304"},
      {legacy(kPalette8, 0, 8, {}), "P8"},
      {legacy(kBump, 0, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}), "Q8W8V8U8"},
      {legacy(kYuv, 0, 16, {}), "YUV of 16 bits"},
      {legacy(kRgb, 0, 12, {0xF00, 0xF0, 0xF, 0}), "12 bits with the masks 0x00000F00, 0x000000F0, 0x0000000F and 0x00000000"},
      {legacy(kRgb, 0, 16, {0xF0F0, 0x0F00, 0x000F, 0}), "16 bits with the masks 0x0000F0F0"},
      {legacy(kRgb, 0, 16, {0xFF00, 0x0FF0, 0x000F, 0}), "16 bits with the masks 0x0000FF00, 0x00000FF0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DdsFileSpec spec = c.spec;
    spec.width = spec.height = 4;
    const std::string refusal = MapErrorOf([&] { (void)ReadPictureFile(DdsFile(spec, std::vector<std::uint8_t>(256)), "in.dds"); });
    EXPECT_EQ(refusal.rfind("\"in.dds\" cannot be imported: its format, " + std::string(c.name), 0), 0u) << refusal;
    EXPECT_NE(refusal.find(", is none a bitmap chunk holds or Sablewren can read; a PNG of its picture imports."), std::string::npos)
        << refusal;
  }
}

TEST(WriterLayouts, APngWhoseChunkFailsItsCrcIsRefusedAsDamaged) {
  const KnownPicture picture = TestPicture(6, 4);
  const std::vector<std::uint8_t> good = EncodePng(picture.rgba, picture.width, picture.height);
  EXPECT_EQ(FirstDifference(Imported(good), picture), "");
  const std::size_t idat = 8 + 25;  // past the signature and IHDR
  auto with = [&](std::size_t at, std::uint8_t flip) {
    std::vector<std::uint8_t> bad = good;
    bad[at] ^= flip;
    return bad;
  };
  // An ancillary chunk (tEXt) a writer added, its CRC wrong: every chunk is checked.
  std::vector<std::uint8_t> text = good;
  const std::vector<std::uint8_t> chunk{0, 0, 0, 4, 't', 'E', 'X', 't', 'a', 0, 'b', 'c', 1, 2, 3, 4};
  text.insert(text.begin() + static_cast<std::ptrdiff_t>(idat), chunk.begin(), chunk.end());
  const struct {
    const char* what;  // as PngSuite's files break them
    std::vector<std::uint8_t> file;
    std::string says;
  } cases[] = {
      {"xhdn0g08: IHDR's CRC", with(8 + 8 + 13, 0x01), "its PNG chunk IHDR at byte 8 is damaged: its CRC does not match its bytes"},
      {"xcsn0g01: IDAT's CRC", with(good.size() - 12 - 1, 0x80), "its PNG chunk IDAT at byte 33 is damaged"},
      {"a byte of IDAT's data", with(idat + 8 + 3, 0x10), "its PNG chunk IDAT at byte 33 is damaged"},
      {"IEND's CRC", with(good.size() - 1, 0x01), "its PNG chunk IEND at byte " + std::to_string(good.size() - 12) + " is damaged"},
      {"a tEXt chunk's CRC", text, "its PNG chunk tEXt at byte 33 is damaged"},
      {"a chunk's type", with(idat + 4, 0xFF), "its PNG chunk \\xB6DAT at byte 33 is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string refusal = MapErrorOf([&] { (void)ReadPictureFile(c.file, "in.png"); });
    EXPECT_EQ(refusal.rfind("\"in.png\" cannot be imported: ", 0), 0u) << refusal;
    EXPECT_NE(refusal.find(c.says), std::string::npos) << refusal;
    // Its CRCs made again, the same bytes read (or fail as stb_image reads them): only the CRC refused it.
    const std::string again = MapErrorOf([&] { (void)ReadPictureFile(WithPngCrcs(c.file), "in.png"); });
    EXPECT_EQ(again.find("CRC"), std::string::npos) << again;
  }
}

// AY8's one byte is its grey and its alpha: its DDS is A8L8 of that byte twice, so that a reader
// sees the alpha, and comes back as the chunk's own bytes; an L8 of it (as extract wrote it
// before) still does, and an A8L8 of another alpha is no AY8.
TEST(WriterLayouts, AnAy8ChunksDdsKeepsItsAlphaAsA8L8AndComesBackAsTheChunksBytes) {
  const PictureSpec spec = MakePicture(kAY8, 8, 4, 1);
  const ChunkPicture chunk = PictureFor(spec);
  const std::vector<std::uint8_t> dds = ChunkDds(chunk, spec.raw);
  const MaskLayout a8l8{"A8L8", kLuminance | kAlphaPixels, 16, {0x00FF, 0, 0, 0xFF00}};
  auto le32 = [&](std::size_t at) {
    return std::uint32_t{dds[at]} | std::uint32_t{dds[at + 1]} << 8 | std::uint32_t{dds[at + 2]} << 16 | std::uint32_t{dds[at + 3]} << 24;
  };
  EXPECT_EQ(le32(4 + 76), a8l8.flags);
  EXPECT_EQ(le32(4 + 84), 16u);
  EXPECT_EQ((std::array{le32(4 + 88), le32(4 + 92), le32(4 + 96), le32(4 + 100)}), a8l8.masks);
  EXPECT_EQ(le32(4 + 16), 16u);  // the pitch: 8 texels of 2 bytes
  // Its data: each byte of the chunk's chain twice.
  std::vector<std::uint8_t> twice;
  for (std::size_t i = 0; i < 8 * 4 + 4 * 2; ++i) twice.insert(twice.end(), {spec.raw[i], spec.raw[i]});
  EXPECT_EQ(std::vector<std::uint8_t>(dds.begin() + 128, dds.end()), twice);

  const ImportedPicture back = PrepareImport(ReadPictureFile(dds, "in.dds"), chunk, {}, "in.dds");
  EXPECT_TRUE(back.asStored);
  EXPECT_EQ(back.raw, spec.raw);

  DdsFileSpec l8 = MaskDdsSpec({"L8", kLuminance, 8, {0xFF, 0, 0, 0}}, 8, 4);
  l8.levels = 2;
  const ImportedPicture old = PrepareImport(ReadPictureFile(DdsFile(l8, std::span(spec.raw).first(40)), "in.dds"), chunk, {}, "in.dds");
  EXPECT_TRUE(old.asStored);
  EXPECT_EQ(old.raw, spec.raw);

  std::vector<std::uint8_t> otherAlpha(dds);
  otherAlpha[128 + 1] ^= 0x40;  // the first texel's alpha no longer its grey
  const InputPicture read = ReadPictureFile(otherAlpha, "in.dds");
  EXPECT_EQ(read.formats, std::vector<std::uint16_t>{kA8Y8});
  EXPECT_FALSE(PrepareImport(read, chunk, {}, "in.dds").asStored);
}
