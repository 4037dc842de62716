// Picture files laid out as the tools modders use lay them out, made in code from known pictures:
// TGA files of each origin, alpha bits, run-length coding and TGA 2.0 extension area; DDS files of
// uncompressed layouts by their masks, with the DX10 header, and of BC4, BC5 and BC7 blocks (the
// blocks packed here from the formats' own bit layouts); PNG files with their CRCs made again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "PictureMaker.h"

namespace sablewren {

struct TgaLayout {
  int bits = 32;            // 24 or 32 a texel: b, g, r (, a)
  bool rightToLeft = false;  // descriptor bit 4
  bool topFirst = false;     // descriptor bit 5
  bool runLength = false;    // image type 10: runs of equal texels repeated, within a row
  int alphaBits = 8;         // the descriptor's bits 0-3
  bool footer = false;       // the TGA 2.0 footer (Pillow writes it without an extension area)
  std::optional<int> attributesType;  // with an extension area of this attributes type (and the footer)
};

// `picture` as a true-colour TGA file laid out as `layout` says.
[[nodiscard]] std::vector<std::uint8_t> TgaFile(const KnownPicture& picture, const TgaLayout& layout);

// An uncompressed DDS layout by its pixel format's flags and masks (red or luminance, green, blue,
// alpha), as Direct3D 9 names them.
struct MaskLayout {
  const char* name;
  std::uint32_t flags;
  int bits;
  std::array<std::uint32_t, 4> masks;
};

// One level of `picture` packed in `layout`: each channel narrowed to its mask's bits (rounded);
// luminance from green, which stands for grey.
[[nodiscard]] std::vector<std::uint8_t> PackMasks(const KnownPicture& picture, const MaskLayout& layout);

// What `picture` is once kept in `layout`: each channel narrowed as PackMasks narrows it and
// widened again by repeating its bits; channels the layout lacks as a reader fills them in (colour
// 0, or white for alpha alone; alpha 255; luminance's grey in red, green and blue).
[[nodiscard]] KnownPicture KeptByMasks(const KnownPicture& picture, const MaskLayout& layout);

// A DDS file: its header for `width` x `height` (each face of a cube, each of a volume's `depth`
// slices) with `levels` levels, the pixel format `pixels` or, with `dxgi`, the DX10 header of
// that format, then `data` as it is.
struct DdsFileSpec {
  int width = 1, height = 1, depth = 1, levels = 1;
  bool cube = false, volume = false;
  std::uint32_t pixelFlags = 0, fourCc = 0, bits = 0;
  std::array<std::uint32_t, 4> masks{};
  std::optional<std::uint32_t> dxgi;
  std::uint32_t arraySize = 1;
};
[[nodiscard]] std::vector<std::uint8_t> DdsFile(const DdsFileSpec& spec, std::span<const std::uint8_t> data);

// The spec of a 2D DDS of one level of width x height in `layout`.
[[nodiscard]] DdsFileSpec MaskDdsSpec(const MaskLayout& layout, int width, int height);

// `picture` as a 2D DDS of one level in `layout`.
[[nodiscard]] std::vector<std::uint8_t> MaskDds(const KnownPicture& picture, const MaskLayout& layout);

// A BC4 block (as BC5 holds two, red then green): its two endpoints and each texel's 3-bit index,
// texel by texel, row by row.
[[nodiscard]] std::array<std::uint8_t, 8> Bc4Block(std::uint8_t red0, std::uint8_t red1, const std::array<int, 16>& indices);

// A BC7 block of mode 6 (one subset, RGBA endpoints of 7 bits and a shared bit each, 4-bit
// indices): endpoint n's channel c is (endpoints[n][c] << 1) | pBits[n].
[[nodiscard]] std::array<std::uint8_t, 16> Bc7Mode6Block(const std::array<std::array<std::uint8_t, 4>, 2>& endpoints,
                                                        const std::array<int, 2>& pBits, const std::array<int, 16>& indices);

// A PNG file with every chunk's CRC made again from its bytes.
[[nodiscard]] std::vector<std::uint8_t> WithPngCrcs(std::vector<std::uint8_t> png);

}  // namespace sablewren
