// The DDS file's header as Direct3D defines it (DDS_HEADER with its DDS_PIXELFORMAT, and the
// DX10 extension), as structs of 32-bit fields with their flags named. A file is the magic, the
// header, the extension where the format needs it, then the data; every field little-endian.
#pragma once

#include <array>
#include <cstdint>

namespace sablewren::dds {

constexpr std::uint32_t FourCc(const char (&code)[5]) {
  return std::uint32_t(std::uint8_t(code[0])) | std::uint32_t(std::uint8_t(code[1])) << 8 |
         std::uint32_t(std::uint8_t(code[2])) << 16 | std::uint32_t(std::uint8_t(code[3])) << 24;
}

inline constexpr std::uint32_t kMagic = FourCc("DDS ");

// Header::flags: which fields hold values.
inline constexpr std::uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8, kPixelFormat = 0x1000,
                               kMipmapCount = 0x20000, kLinearSize = 0x80000, kDepth = 0x800000;
// Header::caps and caps2.
inline constexpr std::uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipmap = 0x400000;
inline constexpr std::uint32_t kCaps2Cubemap = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;
// PixelFormat::flags.
inline constexpr std::uint32_t kAlphaPixels = 0x1, kAlpha = 0x2, kFourCc = 0x4, kRgb = 0x40, kLuminance = 0x20000,
                               kBumpDuDv = 0x80000;
// PixelFormat::flags no chunk format is written with: palettes of 4, 8, 1 and 2 bits an index, YUV,
// and a bump map with luminance.
inline constexpr std::uint32_t kPalette4 = 0x8, kPalette8 = 0x20, kPalette1 = 0x800, kPalette2 = 0x1000, kYuv = 0x200,
                               kBumpLuminance = 0x40000;
// HeaderDx10::resourceDimension and miscFlag.
inline constexpr std::uint32_t kBuffer = 1, kTexture1D = 2, kTexture2D = 3, kTexture3D = 4, kMiscTextureCube = 0x4;
// HeaderDx10::dxgiFormat: the DXGI formats that hold a chunk format's bytes, with the sRGB twins of
// those that have one; then those whose texels are converted.
inline constexpr std::uint32_t kDxgiR32G32B32Float = 6, kDxgiR8G8Unorm = 49, kDxgiA8Unorm = 65, kDxgiBc1Unorm = 71,
                               kDxgiBc1UnormSrgb = 72, kDxgiBc2Unorm = 74, kDxgiBc2UnormSrgb = 75, kDxgiBc3Unorm = 77,
                               kDxgiBc3UnormSrgb = 78, kDxgiB5G6R5Unorm = 85, kDxgiB5G5R5A1Unorm = 86,
                               kDxgiB8G8R8A8Unorm = 87, kDxgiB8G8R8X8Unorm = 88, kDxgiB8G8R8A8UnormSrgb = 91,
                               kDxgiB8G8R8X8UnormSrgb = 93, kDxgiB4G4R4A4Unorm = 115;
inline constexpr std::uint32_t kDxgiR8G8B8A8Unorm = 28, kDxgiR8G8B8A8UnormSrgb = 29, kDxgiBc4Unorm = 80,
                               kDxgiBc5Unorm = 83, kDxgiBc7Unorm = 98, kDxgiBc7UnormSrgb = 99;

struct PixelFormat {
  std::uint32_t size = 32;
  std::uint32_t flags = 0;
  std::uint32_t fourCc = 0;
  std::uint32_t rgbBitCount = 0;
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
};
static_assert(sizeof(PixelFormat) == 32);

struct Header {
  std::uint32_t size = 124;
  std::uint32_t flags = 0;
  std::uint32_t height = 0;
  std::uint32_t width = 0;
  std::uint32_t pitchOrLinearSize = 0;
  std::uint32_t depth = 0;
  std::uint32_t mipmapCount = 0;
  std::array<std::uint32_t, 11> reserved1{};
  PixelFormat pixelFormat;
  std::uint32_t caps = 0;
  std::uint32_t caps2 = 0;
  std::uint32_t caps3 = 0;
  std::uint32_t caps4 = 0;
  std::uint32_t reserved2 = 0;
};
static_assert(sizeof(Header) == 124);

struct HeaderDx10 {
  std::uint32_t dxgiFormat = 0;
  std::uint32_t resourceDimension = 0;
  std::uint32_t miscFlag = 0;
  std::uint32_t arraySize = 1;
  std::uint32_t miscFlags2 = 0;
};
static_assert(sizeof(HeaderDx10) == 20);

}  // namespace sablewren::dds
