// The files a picture is handed out as.
#include "pictures/PictureFiles.h"

#include <libdeflate.h>

#include <array>
#include <cstring>
#include <memory>

#include "file/MapError.h"
#include "pictures/DdsHeader.h"
#include "pictures/PictureFormat.h"

namespace sablewren {

namespace {

using namespace PictureFormatCode;

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A header struct (32-bit fields only) appended little-endian, field by field.
template <typename Fields>
void PutFields(std::vector<std::uint8_t>& out, const Fields& fields) {
  static_assert(sizeof(Fields) % 4 == 0);
  std::array<std::uint32_t, sizeof(Fields) / 4> words{};
  std::memcpy(words.data(), &fields, sizeof(Fields));
  for (const std::uint32_t word : words) Put32(out, word);
}

using dds::FourCc;
using dds::kAlpha, dds::kAlphaPixels, dds::kBumpDuDv, dds::kFourCc, dds::kLuminance, dds::kRgb;

// A format's pixel format, and its DXGI format where it needs the DX10 extension.
struct PixelFormat {
  std::uint32_t flags = 0;
  std::uint32_t fourCc = 0;
  std::uint32_t bits = 0;
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
  std::uint32_t dxgi = 0;                // with the DX10 header, the DXGI format
};

PixelFormat PixelFormatOf(std::uint16_t format) {
  switch (format) {
    case kA8: return {kAlpha, 0, 8, {0, 0, 0, 0xFF}};
    case kY8: return {kLuminance, 0, 8, {0xFF, 0, 0, 0}};
    case kAY8:  // its one byte as both: L8 would lose the alpha
    case kA8Y8: return {kLuminance | kAlphaPixels, 0, 16, {0x00FF, 0, 0, 0xFF00}};
    case kR5G6B5: return {kRgb, 0, 16, {0xF800, 0x07E0, 0x001F, 0}};
    case kA1R5G5B5: return {kRgb | kAlphaPixels, 0, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}};
    case kA4R4G4B4: return {kRgb | kAlphaPixels, 0, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}};
    case kX8R8G8B8: return {kRgb, 0, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}};
    case kA8R8G8B8: return {kRgb | kAlphaPixels, 0, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}};
    case kDXT1: return {kFourCc, FourCc("DXT1")};
    case kDXT3: return {kFourCc, FourCc("DXT3")};
    case kDXT5: return {kFourCc, FourCc("DXT5")};
    case kARGBFP32: return {kFourCc, 116};  // D3DFMT_A32B32G32R32F
    case kRGBFP32: return {kFourCc, FourCc("DX10"), 0, {}, dds::kDxgiR32G32B32Float};
    case kV8U8: return {kBumpDuDv, 0, 16, {0x00FF, 0xFF00, 0, 0}};
    case kG8B8: return {kRgb, 0, 16, {0, 0xFF00, 0x00FF, 0}};
    default:
      throw MapError("A DDS file cannot carry its format, " + FormatName(format) +
                     (format == kP8 || format == kP8Bump ? ", without the palette the chunk does not hold."
                                                         : ": DDS has no such format."));
  }
}

// The chunk format whose bytes each DXGI format holds, for a DDS with the DX10 header; an sRGB
// format as its UNORM twin, since a chunk keeps the bytes and says nothing of their colour space.
struct DxgiFormat {
  std::uint32_t dxgi;
  std::uint16_t format;
};
constexpr std::array<DxgiFormat, 16> kDxgiFormats{{
    {dds::kDxgiBc1Unorm, kDXT1},
    {dds::kDxgiBc1UnormSrgb, kDXT1},
    {dds::kDxgiBc2Unorm, kDXT3},
    {dds::kDxgiBc2UnormSrgb, kDXT3},
    {dds::kDxgiBc3Unorm, kDXT5},
    {dds::kDxgiBc3UnormSrgb, kDXT5},
    // The B-first names list the channels from the low bits up: Direct3D 9's A8R8G8B8 and the
    // others named from the high bits down, the same bytes.
    {dds::kDxgiB8G8R8A8Unorm, kA8R8G8B8},
    {dds::kDxgiB8G8R8A8UnormSrgb, kA8R8G8B8},
    {dds::kDxgiB8G8R8X8Unorm, kX8R8G8B8},
    {dds::kDxgiB8G8R8X8UnormSrgb, kX8R8G8B8},
    {dds::kDxgiB5G6R5Unorm, kR5G6B5},
    {dds::kDxgiB5G5R5A1Unorm, kA1R5G5B5},
    {dds::kDxgiB4G4R4A4Unorm, kA4R4G4B4},
    {dds::kDxgiA8Unorm, kA8},
    // DXGI has no luminance: tools write Direct3D 9's A8L8 (A8Y8: grey in the low byte, alpha in
    // the high) as R8G8, red for grey and green for alpha. Not V8U8, whose channels are signed
    // (R8G8_SNORM), nor G8B8, whose low byte is blue: R8G8's red would turn blue.
    {dds::kDxgiR8G8Unorm, kA8Y8},
    {dds::kDxgiR32G32B32Float, kRGBFP32},
}};

// PNG's numbers are big-endian.
void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutPngChunk(std::vector<std::uint8_t>& out, const char* type, std::span<const std::uint8_t> data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t from = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBig32(out, static_cast<std::uint32_t>(libdeflate_crc32(0, out.data() + from, data.size() + 4)));
}

// The scanlines as PNG filters them: each row as its difference from the row above ("Up"), the
// one filter of the five that keeps these pictures as small as a per-row choice did while costing
// one subtraction a byte.
std::vector<std::uint8_t> UpFiltered(std::span<const std::uint8_t> rgba, int width, int height) {
  const auto row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> lines((row + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::uint8_t* line = lines.data() + (row + 1) * static_cast<std::size_t>(y);
    const std::uint8_t* here = rgba.data() + row * static_cast<std::size_t>(y);
    line[0] = 2;  // Up
    if (y == 0) {
      std::memcpy(line + 1, here, row);
      continue;
    }
    const std::uint8_t* above = here - row;
    for (std::size_t i = 0; i < row; ++i) line[1 + i] = static_cast<std::uint8_t>(here[i] - above[i]);
  }
  return lines;
}

struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

std::vector<std::uint8_t> EncodePng(std::span<const std::uint8_t> rgba, int width, int height) {
  const std::vector<std::uint8_t> lines = UpFiltered(rgba, width, height);
  const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(libdeflate_alloc_compressor(kPngDeflateLevel));
  if (!compressor) throw std::bad_alloc();
  std::vector<std::uint8_t> compressed(libdeflate_zlib_compress_bound(compressor.get(), lines.size()));
  const std::size_t size =
      libdeflate_zlib_compress(compressor.get(), lines.data(), lines.size(), compressed.data(), compressed.size());
  if (size == 0) throw MapError("The picture could not be encoded as a PNG.");
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.reserve(size + 64);
  std::vector<std::uint8_t> header;
  PutBig32(header, static_cast<std::uint32_t>(width));
  PutBig32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
  PutPngChunk(png, "IHDR", header);
  PutPngChunk(png, "IDAT", std::span(compressed.data(), size));
  PutPngChunk(png, "IEND", {});
  return png;
}

std::vector<std::uint8_t> EncodeDds(const ChunkPicture& picture, const PictureLayout& layout,
                                    std::span<const std::uint8_t> linear) {
  const FormatInfo& info = *FindFormat(picture.format);
  const PixelFormat pixels = PixelFormatOf(picture.format);
  const bool widened = picture.format == kAY8;  // each byte twice, as A8L8
  const int texelBytes = widened ? 2 : info.texelBytes;
  const PictureLevel& top = layout.stored.front();
  const bool cube = picture.type == PictureTypeCode::kCube;
  const bool volume = picture.type == PictureTypeCode::kVolume;
  const bool mips = layout.levels > 1;

  dds::Header header;
  header.flags = dds::kCaps | dds::kHeight | dds::kWidth | dds::kPixelFormat |
                 (info.blocks ? dds::kLinearSize : dds::kPitch) | (mips ? dds::kMipmapCount : 0) |
                 (volume ? dds::kDepth : 0);
  header.height = static_cast<std::uint32_t>(top.height);
  header.width = static_cast<std::uint32_t>(top.width);
  header.pitchOrLinearSize =
      static_cast<std::uint32_t>(info.blocks ? top.size / top.depth : std::int64_t{top.width} * texelBytes);
  header.depth = static_cast<std::uint32_t>(volume ? top.depth : 0);
  header.mipmapCount = static_cast<std::uint32_t>(layout.levels);
  header.pixelFormat.flags = pixels.flags;
  header.pixelFormat.fourCc = pixels.fourCc;
  header.pixelFormat.rgbBitCount = pixels.bits;
  header.pixelFormat.masks = pixels.masks;
  // A chain is complex and mipmapped; a cube map has all six faces, a volume is a volume.
  header.caps = dds::kCapsTexture | (mips || cube || volume ? dds::kCapsComplex : 0) | (mips ? dds::kCapsMipmap : 0);
  header.caps2 = cube ? dds::kCaps2Cubemap | dds::kCaps2AllFaces : volume ? dds::kCaps2Volume : 0;

  std::vector<std::uint8_t> file;
  Put32(file, dds::kMagic);
  PutFields(file, header);
  if (pixels.dxgi != 0) {
    dds::HeaderDx10 dx10;
    dx10.dxgiFormat = pixels.dxgi;
    dx10.resourceDimension = volume ? dds::kTexture3D : dds::kTexture2D;
    dx10.miscFlag = cube ? dds::kMiscTextureCube : 0;
    PutFields(file, dx10);
  }
  if (widened) {
    file.reserve(file.size() + 2 * static_cast<std::size_t>(layout.size));
    for (const std::uint8_t texel : linear.first(static_cast<std::size_t>(layout.size))) file.insert(file.end(), {texel, texel});
  } else {
    file.insert(file.end(), linear.begin(), linear.begin() + layout.size);
  }
  return file;
}

std::vector<std::uint16_t> FormatsOfDds(const dds::PixelFormat& pixels, std::uint32_t dxgi) {
  std::vector<std::uint16_t> formats;
  if ((pixels.flags & kFourCc) != 0 && pixels.fourCc == FourCc("DX10")) {
    for (const DxgiFormat& known : kDxgiFormats) {
      if (known.dxgi == dxgi) formats.push_back(known.format);
    }
    return formats;
  }
  for (std::uint16_t code = 0; code < 256; ++code) {
    if (FindFormat(code) == nullptr || code == kAY8) continue;  // AY8's DDS bytes are widened, not its own
    PixelFormat written;
    try {
      written = PixelFormatOf(code);
    } catch (const MapError&) {
      continue;  // a format no DDS carries
    }
    const bool same = written.flags == pixels.flags && written.fourCc == pixels.fourCc &&
                      (written.fourCc != 0 || (written.bits == pixels.rgbBitCount && written.masks == pixels.masks));
    if (same) formats.push_back(code);
  }
  // An L8's bytes are AY8's too, as extract wrote AY8 before it kept the alpha.
  if (formats == std::vector<std::uint16_t>{kY8}) formats.push_back(kAY8);
  return formats;
}

}  // namespace sablewren
