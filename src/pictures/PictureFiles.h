// The files a picture is handed out as: a PNG of 8-bit RGBA (colour type 6), and a DDS of the
// data as stored, unswizzled, with a standard header so that paint programs and texture tools open
// it losslessly.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pictures/ChunkPicture.h"
#include "pictures/DdsHeader.h"

namespace sablewren {

// libdeflate's level for a PNG's data: level 1 is a quarter faster but a tenth larger on small
// pictures; from 3 on it is slower for little gain.
inline constexpr int kPngDeflateLevel = 2;

[[nodiscard]] std::vector<std::uint8_t> EncodePng(std::span<const std::uint8_t> rgba, int width, int height);

// `linear`: every level of every face as LayoutOf lays them out, unswizzled. DXT1, DXT3 and DXT5 by
// FourCC, the other formats by bit masks (A8 as alpha only, Y8 as L8, A8Y8 as A8L8, AY8 as A8L8 of
// its byte twice, so that its alpha is seen, V8U8 as a bump map, the 16- and 32-bit colour formats
// as their Direct3D namesakes), ARGBFP32 as
// Direct3D's A32B32G32R32F and RGBFP32 with the DX10 header; cube maps with the cube map caps,
// 3D textures as volumes, every mip level. MapError for the formats DDS cannot carry without what
// the chunk lacks (P8 and P8-bump need their palette, RGBFP16 has no DDS format).
[[nodiscard]] std::vector<std::uint8_t> EncodeDds(const ChunkPicture& picture, const PictureLayout& layout,
                                                  std::span<const std::uint8_t> linear);

// The chunk formats whose DDS pixel format is `pixels`: the way back of the pixel formats EncodeDds
// writes, so that a DDS it wrote reads as its format (L8 as Y8 and AY8; A8L8 as A8Y8, which
// ReadPictureFile takes as AY8 too where each grey is its alpha); with the DX10 header, the format
// whose bytes the DXGI format `dxgi` holds (BC1, BC2, BC3 as DXT1, DXT3, DXT5, B8G8R8A8 and the
// other B-first formats as their Direct3D 9 namesakes, A8 as A8, R8G8 as A8Y8; an sRGB format as
// its UNORM twin). Empty when no chunk format is.
[[nodiscard]] std::vector<std::uint16_t> FormatsOfDds(const dds::PixelFormat& pixels, std::uint32_t dxgi);

}  // namespace sablewren
