// A DDS's texels in a layout no chunk format holds as it is, read all the same.
#include "pictures/DdsTexels.h"

#define BCDEC_IMPLEMENTATION
#include <bcdec.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "pictures/PictureDecode.h"

namespace sablewren {

namespace {

// Works out whether a DDS's texels can be read by converting them, converts a level of them, and
// names formats. ReadableTexels turns a pixel format or DXGI number into a DdsTexels, which is
// either a set of masks or a kind of block. ToA8R8G8B8 takes that description with the level's
// bytes and goes by its kind to the mask loop or the block loop; LevelBytes gives the size in the
// file and the step between slices. DdsFormatName converts nothing, but shares the name table,
// ChannelsOf, DescribesLayout and LayoutName with the reading side, so both name a layout alike.
struct Name {
  std::uint32_t code;
  const char* name;
};

// DXGI_FORMAT's names, as dxgiformat.h gives them (without the DXGI_FORMAT_).
constexpr Name kDxgiNames[] = {
    {1, "R32G32B32A32_TYPELESS"}, {2, "R32G32B32A32_FLOAT"}, {3, "R32G32B32A32_UINT"}, {4, "R32G32B32A32_SINT"},
    {5, "R32G32B32_TYPELESS"}, {6, "R32G32B32_FLOAT"}, {7, "R32G32B32_UINT"}, {8, "R32G32B32_SINT"},
    {9, "R16G16B16A16_TYPELESS"}, {10, "R16G16B16A16_FLOAT"}, {11, "R16G16B16A16_UNORM"}, {12, "R16G16B16A16_UINT"},
    {13, "R16G16B16A16_SNORM"}, {14, "R16G16B16A16_SINT"}, {15, "R32G32_TYPELESS"}, {16, "R32G32_FLOAT"},
    {17, "R32G32_UINT"}, {18, "R32G32_SINT"}, {19, "R32G8X24_TYPELESS"}, {20, "D32_FLOAT_S8X24_UINT"},
    {21, "R32_FLOAT_X8X24_TYPELESS"}, {22, "X32_TYPELESS_G8X24_UINT"}, {23, "R10G10B10A2_TYPELESS"},
    {24, "R10G10B10A2_UNORM"}, {25, "R10G10B10A2_UINT"}, {26, "R11G11B10_FLOAT"}, {27, "R8G8B8A8_TYPELESS"},
    {28, "R8G8B8A8_UNORM"}, {29, "R8G8B8A8_UNORM_SRGB"}, {30, "R8G8B8A8_UINT"}, {31, "R8G8B8A8_SNORM"},
    {32, "R8G8B8A8_SINT"}, {33, "R16G16_TYPELESS"}, {34, "R16G16_FLOAT"}, {35, "R16G16_UNORM"}, {36, "R16G16_UINT"},
    {37, "R16G16_SNORM"}, {38, "R16G16_SINT"}, {39, "R32_TYPELESS"}, {40, "D32_FLOAT"}, {41, "R32_FLOAT"},
    {42, "R32_UINT"}, {43, "R32_SINT"}, {44, "R24G8_TYPELESS"}, {45, "D24_UNORM_S8_UINT"},
    {46, "R24_UNORM_X8_TYPELESS"}, {47, "X24_TYPELESS_G8_UINT"}, {48, "R8G8_TYPELESS"}, {49, "R8G8_UNORM"},
    {50, "R8G8_UINT"}, {51, "R8G8_SNORM"}, {52, "R8G8_SINT"}, {53, "R16_TYPELESS"}, {54, "R16_FLOAT"},
    {55, "D16_UNORM"}, {56, "R16_UNORM"}, {57, "R16_UINT"}, {58, "R16_SNORM"}, {59, "R16_SINT"}, {60, "R8_TYPELESS"},
    {61, "R8_UNORM"}, {62, "R8_UINT"}, {63, "R8_SNORM"}, {64, "R8_SINT"}, {65, "A8_UNORM"}, {66, "R1_UNORM"},
    {67, "R9G9B9E5_SHAREDEXP"}, {68, "R8G8_B8G8_UNORM"}, {69, "G8R8_G8B8_UNORM"}, {70, "BC1_TYPELESS"},
    {71, "BC1_UNORM"}, {72, "BC1_UNORM_SRGB"}, {73, "BC2_TYPELESS"}, {74, "BC2_UNORM"}, {75, "BC2_UNORM_SRGB"},
    {76, "BC3_TYPELESS"}, {77, "BC3_UNORM"}, {78, "BC3_UNORM_SRGB"}, {79, "BC4_TYPELESS"}, {80, "BC4_UNORM"},
    {81, "BC4_SNORM"}, {82, "BC5_TYPELESS"}, {83, "BC5_UNORM"}, {84, "BC5_SNORM"}, {85, "B5G6R5_UNORM"},
    {86, "B5G5R5A1_UNORM"}, {87, "B8G8R8A8_UNORM"}, {88, "B8G8R8X8_UNORM"}, {89, "R10G10B10_XR_BIAS_A2_UNORM"},
    {90, "B8G8R8A8_TYPELESS"}, {91, "B8G8R8A8_UNORM_SRGB"}, {92, "B8G8R8X8_TYPELESS"}, {93, "B8G8R8X8_UNORM_SRGB"},
    {94, "BC6H_TYPELESS"}, {95, "BC6H_UF16"}, {96, "BC6H_SF16"}, {97, "BC7_TYPELESS"}, {98, "BC7_UNORM"},
    {99, "BC7_UNORM_SRGB"}, {100, "AYUV"}, {101, "Y410"}, {102, "Y416"}, {103, "NV12"}, {104, "P010"}, {105, "P016"},
    {106, "420_OPAQUE"}, {107, "YUY2"}, {108, "Y210"}, {109, "Y216"}, {110, "NV11"}, {111, "AI44"}, {112, "IA44"},
    {113, "P8"}, {114, "A8P8"}, {115, "B4G4R4A4_UNORM"}, {130, "P208"}, {131, "V208"}, {132, "V408"},
    {191, "A4B4G4R4_UNORM"},
};

// Direct3D 9's D3DFORMAT names of the numbers a DDS may give as its FourCC, as d3d9types.h gives
// them (without the D3DFMT_).
constexpr Name kD3d9Names[] = {
    {20, "R8G8B8"}, {21, "A8R8G8B8"}, {22, "X8R8G8B8"}, {23, "R5G6B5"}, {24, "X1R5G5B5"}, {25, "A1R5G5B5"},
    {26, "A4R4G4B4"}, {27, "R3G3B2"}, {28, "A8"}, {29, "A8R3G3B2"}, {30, "X4R4G4B4"}, {31, "A2B10G10R10"},
    {32, "A8B8G8R8"}, {33, "X8B8G8R8"}, {34, "G16R16"}, {35, "A2R10G10B10"}, {36, "A16B16G16R16"}, {40, "A8P8"},
    {41, "P8"}, {50, "L8"}, {51, "A8L8"}, {52, "A4L4"}, {60, "V8U8"}, {61, "L6V5U5"}, {62, "X8L8V8U8"},
    {63, "Q8W8V8U8"}, {64, "V16U16"}, {67, "A2W10V10U10"}, {70, "D16_LOCKABLE"}, {71, "D32"}, {73, "D15S1"},
    {75, "D24S8"}, {77, "D24X8"}, {79, "D24X4S4"}, {80, "D16"}, {81, "L16"}, {82, "D32F_LOCKABLE"}, {83, "D24FS8"},
    {84, "D32_LOCKABLE"}, {85, "S8_LOCKABLE"}, {100, "VERTEXDATA"}, {101, "INDEX16"}, {102, "INDEX32"},
    {110, "Q16W16V16U16"}, {111, "R16F"}, {112, "G16R16F"}, {113, "A16B16G16R16F"}, {114, "R32F"}, {115, "G32R32F"},
    {116, "A32B32G32R32F"}, {117, "CxV8U8"}, {118, "A1"}, {119, "A2B10G10R10_XR_BIAS"}, {199, "BINARYBUFFER"},
};

const char* NameOf(std::span<const Name> names, std::uint32_t code) {
  // A search rather than an index, since the codes have gaps (115 is followed by 130). A code the
  // table lacks gives null, which the callers test before making a string of it.
  const auto found = std::find_if(names.begin(), names.end(), [&](const Name& n) { return n.code == code; });
  return found != names.end() ? found->name : nullptr;
}

std::string Hex(std::uint32_t value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = "0x";
  // From the high four bits down, with leading zeros kept, so the text is eight digits long
  // whatever the value: 0xF800 gives "0x0000F800".
  for (int shift = 28; shift >= 0; shift -= 4) text += kHex[(value >> shift) & 0xF];
  return text;
}

// The channels of a pixel format that is no FourCC's, each with the letter its name gives it,
// the colour ones first. A mask the flags leave unused (alpha without ALPHAPIXELS) is none.
struct Channels {
  std::array<char, 4> letters{};
  std::array<std::uint32_t, 4> masks{};
};

// The first flag that matches decides, so the order of the tests is the rule for a format with
// several set: the bump maps come before RGB, and RGB before luminance. MaskTexels picks its
// colour in the same order and has to stay in step with this.
Channels ChannelsOf(const dds::PixelFormat& pixels) {
  const auto& m = pixels.masks;
  const std::uint32_t alpha = (pixels.flags & (dds::kAlphaPixels | dds::kAlpha)) != 0 ? m[3] : 0;
  // A bump map's fourth mask is a channel of its own, taken whatever the alpha flags say. Masks of
  // 0xFF, 0xFF00, 0xFF0000 and 0xFF000000 are named "Q8W8V8U8".
  if ((pixels.flags & dds::kBumpDuDv) != 0) return {{'U', 'V', 'W', 'Q'}, {m[0], m[1], m[2], m[3]}};
  if ((pixels.flags & dds::kBumpLuminance) != 0) return {{'U', 'V', 'L', 'X'}, {m[0], m[1], m[2], 0}};
  if ((pixels.flags & dds::kRgb) != 0) return {{'R', 'G', 'B', 'A'}, {m[0], m[1], m[2], alpha}};
  if ((pixels.flags & dds::kLuminance) != 0) return {{'L', 'X', 'X', 'A'}, {m[0], 0, 0, alpha}};
  // With no colour flag the colour masks are dropped even where the header fills them in, so that
  // only alpha can hold bits.
  return {{'X', 'X', 'X', 'A'}, {0, 0, 0, alpha}};
}

// The layout the masks describe, from the high bits down: "X1R5G5B5", bits no channel holds as X.
std::string LayoutName(int bits, const Channels& channels) {
  std::string name;
  char run = 0;
  int count = 0;
  // The masks are 32 bits wide, and shifting one by 32 or more is undefined, hence the limit.
  for (int bit = std::min(bits, 32) - 1; bit >= 0; --bit) {
    char letter = 'X';
    for (std::size_t c = 0; c < 4; ++c) {
      // The first channel with the bit names it. DescribesLayout has ruled out a second one by the
      // time the callers come here.
      if ((channels.masks[c] >> bit & 1) != 0) {
        letter = channels.letters[c];
        break;
      }
    }
    // A run is written when the next letter differs. With 16 bits and the masks 0x7C00, 0x3E0 and
    // 0x1F, bit 15 starts a run of X, bit 14 ends it as "X1", bit 9 ends "R5" and bit 4 ends "G5".
    if (letter != run && count > 0) name += run + std::to_string(count);
    count = letter == run ? count + 1 : 1;
    run = letter;
  }
  // No letter follows the last run to end it, so it is written here: the "B5" of "X1R5G5B5".
  if (count > 0) name += run + std::to_string(count);
  return name;
}

// Whether the masks describe a layout: texels of whole bytes, every channel's bits together and
// inside the texel, no bit in two channels, at least one channel.
bool DescribesLayout(int bits, const Channels& channels) {
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  // The 1 is 64 bits wide because 32-bit texels shift it by 32, which a 32-bit value can't take.
  const std::uint64_t inside = (std::uint64_t{1} << bits) - 1;
  std::uint32_t taken = 0;
  for (const std::uint32_t mask : channels.masks) {
    // A zero mask is a channel the texels lack. It must be skipped before the shift below, since
    // its count of trailing zeros is 32.
    if (mask == 0) continue;
    // Shifted down, bits that lie together are one less than a power of two and share no bit with
    // the next number: 0x7E0 becomes 0x3F, and 0x3F & 0x40 is 0. A mask of 0x5 has a gap, and 5 &
    // 6 is 4, so it is refused. A full 32-bit mask wraps to 0 when 1 is added and passes.
    const std::uint32_t run = mask >> std::countr_zero(mask);
    if ((run & (run + 1)) != 0 || mask > inside || (mask & taken) != 0) return false;
    taken |= mask;
  }
  return taken != 0;
}

std::optional<DdsTexels> MaskTexels(const dds::PixelFormat& pixels) {
  constexpr std::uint32_t kNoMasks = dds::kFourCc | dds::kBumpDuDv | dds::kBumpLuminance | dds::kYuv | dds::kPalette1 |
                                     dds::kPalette2 | dds::kPalette4 | dds::kPalette8;
  // Two conditions: no flag that gives the bits another meaning than colour or alpha, and at least
  // one that says what the masks hold.
  if ((pixels.flags & kNoMasks) != 0 || (pixels.flags & (dds::kRgb | dds::kLuminance | dds::kAlpha)) == 0) return std::nullopt;
  // The count is the file's own and may be too large for an int. Any count above 64 becomes 64,
  // which DescribesLayout refuses just the same.
  const int bits = static_cast<int>(std::min<std::uint32_t>(pixels.rgbBitCount, 64));
  const Channels channels = ChannelsOf(pixels);
  if (!DescribesLayout(bits, channels)) return std::nullopt;
  DdsTexels texels;
  texels.name = LayoutName(bits, channels);
  texels.colour = (pixels.flags & dds::kRgb) != 0         ? DdsTexels::Colour::Rgb
                  : (pixels.flags & dds::kLuminance) != 0 ? DdsTexels::Colour::Luminance
                                                          : DdsTexels::Colour::White;
  texels.texelBytes = bits / 8;
  texels.masks = channels.masks;
  // DescribesLayout is content with an alpha mask alone, so RGB flags with three empty colour
  // masks get this far and need a test of their own.
  if (texels.colour == DdsTexels::Colour::Rgb && texels.masks[0] == 0 && texels.masks[1] == 0 && texels.masks[2] == 0) {
    return std::nullopt;  // RGB of no colour
  }
  return texels;
}

// The masks and texelBytes keep their zeros: for blocks the sizes come from BlockBytes, and the
// channels from the decoder.
DdsTexels Blocks(DdsTexels::Kind kind, std::string name) {
  DdsTexels texels;
  texels.kind = kind;
  texels.name = std::move(name);
  return texels;
}

// One channel of a texel, its mask's bits shifted down and made 8 bits wide.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  // A zero mask gets a shift of 0, since its trailing zeros would count as 32. The number of set
  // bits is the channel's width only because the masks have no gaps, which DescribesLayout makes
  // sure of.
  explicit Channel(std::uint32_t m) : mask(m), shift(m == 0 ? 0 : std::countr_zero(m)), bits(std::popcount(m)) {}

  [[nodiscard]] std::uint8_t Of(std::uint32_t texel, std::uint8_t none) const {
    if (mask == 0) return none;
    const std::uint32_t value = (texel & mask) >> shift;
    if (bits <= 8) return Widen(value, bits);
    // More than 8 bits are scaled to 0..255 and rounded by adding half the divisor. For 10 bits,
    // 512 gives (512 * 255 + 511) / 1023 = 128. The product is taken in 64 bits because a wide
    // channel times 255 overflows 32.
    const std::uint64_t most = (std::uint64_t{1} << bits) - 1;
    return static_cast<std::uint8_t>((value * std::uint64_t{255} + most / 2) / most);
  }
};

void MasksToA8R8G8B8(const DdsTexels& texels, std::span<const std::uint8_t> level, std::uint8_t* out, std::size_t count) {
  const Channel red(texels.masks[0]), green(texels.masks[1]), blue(texels.masks[2]), alpha(texels.masks[3]);
  const auto step = static_cast<std::size_t>(texels.texelBytes);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t texel = 0;
    // Put together byte by byte, lowest first, so texels of 3 bytes work like the others and none
    // needs to be aligned. The bytes 0x1F, 0xF8 make 0xF81F.
    for (std::size_t b = 0; b < step; ++b) texel |= std::uint32_t{level[i * step + b]} << (8 * b);
    std::uint8_t r = red.Of(texel, 0), g = green.Of(texel, 0), bl = blue.Of(texel, 0);
    // Luminance has only red's mask, so green and blue came out as 0 and take red's value here.
    if (texels.colour == DdsTexels::Colour::Luminance) g = bl = r;
    if (texels.colour == DdsTexels::Colour::White) r = g = bl = 255;
    std::uint8_t* o = out + 4 * i;
    o[0] = bl;
    o[1] = g;
    o[2] = r;
    o[3] = alpha.Of(texel, 255);
  }
}

constexpr int kBlockSide = 4;

int BlockBytes(DdsTexels::Kind kind) {
  // Whatever is neither Bc4 nor Bc5 counts as BC7, so Masks must be handled before this is called,
  // as LevelBytes and ToA8R8G8B8 do.
  return kind == DdsTexels::Kind::Bc4 ? BCDEC_BC4_BLOCK_SIZE : kind == DdsTexels::Kind::Bc5 ? BCDEC_BC5_BLOCK_SIZE : BCDEC_BC7_BLOCK_SIZE;
}

// One slice's blocks, each decoded by bcdec and its texels inside the picture put in place.
void BlocksToA8R8G8B8(DdsTexels::Kind kind, const std::uint8_t* blocks, std::uint8_t* out, int width, int height) {
  // Rounded up, as a partly filled block is stored whole: a width of 5 takes (5 + 3) / 4 = 2
  // columns, and a width of 1 still takes one.
  const int columns = (width + kBlockSide - 1) / kBlockSide, rows = (height + kBlockSide - 1) / kBlockSide;
  const auto blockBytes = static_cast<std::size_t>(BlockBytes(kind));
  for (int by = 0; by < rows; ++by) {
    for (int bx = 0; bx < columns; ++bx) {
      // bcdec reads a block as 64-bit words: it gets a copy on their boundary, since a DDS's data
      // begins 148 bytes into the file behind a DX10 header.
      alignas(8) std::array<std::uint8_t, 16> block{};
      std::memcpy(block.data(), blocks + (static_cast<std::size_t>(by) * columns + bx) * blockBytes, blockBytes);
      std::array<std::uint8_t, 16 * 4> decoded{};  // 4 x 4 texels of up to 4 bytes
      // Bytes a decoded texel takes: one grey, red and green, or all four channels. The row
      // pitches passed to bcdec below are 4 times this, and the two must agree.
      const int texelBytes = kind == DdsTexels::Kind::Bc4 ? 1 : kind == DdsTexels::Kind::Bc5 ? 2 : 4;
      switch (kind) {
        case DdsTexels::Kind::Bc4: bcdec_bc4(block.data(), decoded.data(), kBlockSide); break;
        case DdsTexels::Kind::Bc5: bcdec_bc5(block.data(), decoded.data(), kBlockSide * 2); break;
        default: bcdec_bc7(block.data(), decoded.data(), kBlockSide * 4); break;
      }
      // Texels past the right or bottom edge are left out. At a width of 5, the second block gives
      // only its first column; the rest would land in the next row, or past the end of the buffer
      // on the last one.
      for (int py = 0; py < kBlockSide && by * kBlockSide + py < height; ++py) {
        for (int px = 0; px < kBlockSide && bx * kBlockSide + px < width; ++px) {
          const std::uint8_t* t = decoded.data() + (py * kBlockSide + px) * texelBytes;
          std::uint8_t* o = out + (static_cast<std::size_t>(by * kBlockSide + py) * width + bx * kBlockSide + px) * 4;
          // bcdec puts red first, while the output has blue first, so red and blue change places.
          switch (kind) {
            case DdsTexels::Kind::Bc4: o[0] = o[1] = o[2] = t[0], o[3] = 255; break;
            case DdsTexels::Kind::Bc5: o[0] = 0, o[1] = t[1], o[2] = t[0], o[3] = 255; break;
            default: o[0] = t[2], o[1] = t[1], o[2] = t[0], o[3] = t[3]; break;
          }
        }
      }
    }
  }
}

}  // namespace

std::int64_t DdsTexels::LevelBytes(int width, int height, int depth) const {
  // The first factor is made 64 bits wide so that the whole product is, where ints could overflow
  // on a large level.
  if (kind == Kind::Masks) return std::int64_t{width} * height * depth * texelBytes;
  // Whole blocks are counted, so small mipmaps don't shrink below one: 5 x 5 texels of BC7 take 2
  // * 2 * 16 = 64 bytes, and 1 x 1 takes 16. Slices share no blocks, so depth simply multiplies.
  const std::int64_t blocks = std::int64_t{(width + kBlockSide - 1) / kBlockSide} * ((height + kBlockSide - 1) / kBlockSide);
  return blocks * depth * BlockBytes(kind);
}

std::optional<DdsTexels> ReadableTexels(const dds::PixelFormat& pixels, std::optional<std::uint32_t> dxgi) {
  using Kind = DdsTexels::Kind;
  // With a DXGI format given, it alone decides and `pixels` is not looked at.
  if (dxgi) {
    const char* known = NameOf(kDxgiNames, *dxgi);
    // A string can't be made from null. A number without a name ends in the default case, where
    // the name goes unused.
    const std::string name = known != nullptr ? known : "";
    switch (*dxgi) {
      case dds::kDxgiR8G8B8A8Unorm:
      case dds::kDxgiR8G8B8A8UnormSrgb: {
        DdsTexels texels;
        texels.name = name;
        texels.texelBytes = 4;
        // Red is the first byte in the file, and texels are put together lowest byte first, so
        // red's mask is the low one. The kind and colour keep their defaults, Masks and Rgb.
        texels.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
        return texels;
      }
      case dds::kDxgiBc4Unorm: return Blocks(Kind::Bc4, name);
      case dds::kDxgiBc5Unorm: return Blocks(Kind::Bc5, name);
      case dds::kDxgiBc7Unorm:
      case dds::kDxgiBc7UnormSrgb: return Blocks(Kind::Bc7, name);
      default: return std::nullopt;
    }
  }
  if ((pixels.flags & dds::kFourCc) != 0) {
    // The FourCCs texture tools write BC4 and BC5 under (BC4S and BC5S, signed, are not read).
    static constexpr struct {
      std::uint32_t fourCc;
      Kind kind;
      const char* name;
    } kBlockFourCcs[] = {{dds::FourCc("ATI1"), Kind::Bc4, "ATI1"},
                         {dds::FourCc("BC4U"), Kind::Bc4, "BC4U"},
                         {dds::FourCc("ATI2"), Kind::Bc5, "ATI2"},
                         {dds::FourCc("BC5U"), Kind::Bc5, "BC5U"}};
    for (const auto& known : kBlockFourCcs) {
      if (pixels.fourCc == known.fourCc) return Blocks(known.kind, known.name);
    }
    // A FourCC settles the matter: the masks are not tried after an unknown one.
    return std::nullopt;
  }
  return MaskTexels(pixels);
}

std::vector<std::uint8_t> ToA8R8G8B8(const DdsTexels& texels, std::span<const std::uint8_t> level, int width, int height,
                                     int depth) {
  const auto slice = static_cast<std::size_t>(width) * height;
  std::vector<std::uint8_t> out(slice * 4 * static_cast<std::size_t>(depth));
  if (texels.kind == DdsTexels::Kind::Masks) {
    // The slices follow one another without gaps, so all of them are converted as one run of
    // texels.
    MasksToA8R8G8B8(texels, level, out.data(), slice * static_cast<std::size_t>(depth));
    return out;
  }
  // The size at a depth of 1 is the step from one slice's blocks to the next.
  const auto sliceBytes = static_cast<std::size_t>(texels.LevelBytes(width, height, 1));
  for (int z = 0; z < depth; ++z) {
    BlocksToA8R8G8B8(texels.kind, level.data() + sliceBytes * static_cast<std::size_t>(z), out.data() + slice * 4 * z, width,
                     height);
  }
  return out;
}

std::string DdsFormatName(const dds::PixelFormat& pixels, std::optional<std::uint32_t> dxgi) {
  if (dxgi) {
    const char* name = NameOf(kDxgiNames, *dxgi);
    return name != nullptr ? name : "DXGI format " + std::to_string(*dxgi);
  }
  if ((pixels.flags & dds::kFourCc) != 0) {
    // The numbered formats come first, as their codes are not text: 113 is "A16B16G16R16F", but as
    // characters it would be a 'q' and three zero bytes.
    if (const char* name = NameOf(kD3d9Names, pixels.fourCc)) return name;
    std::string text;
    // Lowest byte first, the reverse of how FourCc packs them.
    for (int i = 0; i < 4; ++i) text += static_cast<char>((pixels.fourCc >> (8 * i)) & 0xFF);
    const bool printable = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    while (printable && !text.empty() && text.back() == ' ') text.pop_back();
    // Four spaces count as printable but are trimmed to nothing, so they are given in hex too,
    // like a code with unprintable bytes.
    return printable && !text.empty() ? text : "FourCC " + Hex(pixels.fourCc);
  }
  // Palettes and YUV are tested before the masks, so that such a format isn't named by its masks
  // where an RGB flag is set as well.
  if ((pixels.flags & dds::kPalette8) != 0) return "P8";
  if ((pixels.flags & (dds::kPalette1 | dds::kPalette2 | dds::kPalette4)) != 0) return "a palette of fewer than 8 bits";
  if ((pixels.flags & dds::kYuv) != 0) return "YUV of " + std::to_string(pixels.rgbBitCount) + " bits";
  const Channels channels = ChannelsOf(pixels);
  const int bits = static_cast<int>(std::min<std::uint32_t>(pixels.rgbBitCount, 64));
  if (DescribesLayout(bits, channels)) return LayoutName(bits, channels);
  // The bit count is given as the file has it, not the limited one, and the masks are the raw
  // four, including an alpha mask the flags leave unused.
  return std::to_string(pixels.rgbBitCount) + " bits with the masks " + Hex(pixels.masks[0]) + ", " + Hex(pixels.masks[1]) +
         ", " + Hex(pixels.masks[2]) + " and " + Hex(pixels.masks[3]);
}

}  // namespace sablewren
