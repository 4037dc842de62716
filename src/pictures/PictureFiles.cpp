// The files a picture is handed out as.
#include "pictures/PictureFiles.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <array>

#include "file/MapError.h"
#include "pictures/PictureFormat.h"

namespace sablewren {

namespace {

using namespace PictureFormatCode;

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

constexpr std::uint32_t FourCc(const char (&code)[5]) {
  return std::uint32_t(std::uint8_t(code[0])) | std::uint32_t(std::uint8_t(code[1])) << 8 |
         std::uint32_t(std::uint8_t(code[2])) << 16 | std::uint32_t(std::uint8_t(code[3])) << 24;
}

// DDS_PIXELFORMAT's flags.
constexpr std::uint32_t kAlphaPixels = 0x1, kAlpha = 0x2, kFourCc = 0x4, kRgb = 0x40, kLuminance = 0x20000,
                        kBumpDuDv = 0x80000;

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
    case kY8:
    case kAY8: return {kLuminance, 0, 8, {0xFF, 0, 0, 0}};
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
    case kRGBFP32: return {kFourCc, FourCc("DX10"), 0, {}, 6};  // DXGI_FORMAT_R32G32B32_FLOAT
    case kV8U8: return {kBumpDuDv, 0, 16, {0x00FF, 0xFF00, 0, 0}};
    case kG8B8: return {kRgb, 0, 16, {0, 0xFF00, 0x00FF, 0}};
    default:
      throw MapError("A DDS file cannot carry its format, " + FormatName(format) +
                     (format == kP8 || format == kP8Bump ? ", without the palette the chunk does not hold."
                                                         : ": DDS has no such format."));
  }
}

void AppendToVector(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<std::uint8_t> EncodePng(std::span<const std::uint8_t> rgba, int width, int height) {
  std::vector<std::uint8_t> png;
  if (stbi_write_png_to_func(AppendToVector, &png, width, height, 4, rgba.data(), width * 4) == 0) {
    throw MapError("The picture could not be encoded as a PNG.");
  }
  return png;
}

std::vector<std::uint8_t> EncodeDds(const ChunkPicture& picture, const PictureLayout& layout,
                                    std::span<const std::uint8_t> linear) {
  const FormatInfo& info = *FindFormat(picture.format);
  const PixelFormat pixels = PixelFormatOf(picture.format);
  const PictureLevel& top = layout.stored.front();
  const bool cube = picture.type == PictureTypeCode::kCube;
  const bool volume = picture.type == PictureTypeCode::kVolume;
  const bool mips = layout.levels > 1;

  std::vector<std::uint8_t> dds;
  Put32(dds, FourCc("DDS "));
  Put32(dds, 124);
  // CAPS, HEIGHT, WIDTH, PIXELFORMAT; then PITCH or LINEARSIZE, MIPMAPCOUNT, DEPTH.
  std::uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000 | (info.blocks ? 0x80000 : 0x8);
  if (mips) flags |= 0x20000;
  if (volume) flags |= 0x800000;
  Put32(dds, flags);
  Put32(dds, static_cast<std::uint32_t>(top.height));
  Put32(dds, static_cast<std::uint32_t>(top.width));
  Put32(dds, static_cast<std::uint32_t>(info.blocks ? top.size / top.depth : std::int64_t{top.width} * info.texelBytes));
  Put32(dds, static_cast<std::uint32_t>(volume ? top.depth : 0));
  Put32(dds, static_cast<std::uint32_t>(layout.levels));
  for (int i = 0; i < 11; ++i) Put32(dds, 0);
  Put32(dds, 32);
  Put32(dds, pixels.flags);
  Put32(dds, pixels.fourCc);
  Put32(dds, pixels.bits);
  for (const std::uint32_t mask : pixels.masks) Put32(dds, mask);
  // TEXTURE, with COMPLEX and MIPMAP for a chain; CUBEMAP with all six faces, or VOLUME.
  Put32(dds, 0x1000 | (mips || cube || volume ? 0x8 : 0) | (mips ? 0x400000 : 0));
  Put32(dds, cube ? 0x200 | 0xFC00 : volume ? 0x200000 : 0);
  for (int i = 0; i < 3; ++i) Put32(dds, 0);
  if (pixels.dxgi != 0) {
    Put32(dds, pixels.dxgi);
    Put32(dds, volume ? 4 : 3);  // TEXTURE3D or TEXTURE2D
    Put32(dds, cube ? 0x4 : 0);  // TEXTURECUBE
    Put32(dds, 1);
    Put32(dds, 0);
  }
  dds.insert(dds.end(), linear.begin(), linear.begin() + layout.size);
  return dds;
}

}  // namespace sablewren
