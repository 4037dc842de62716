// A DDS's texels in a layout no chunk format holds as it is, read all the same, as A8R8G8B8 texels
// to be encoded as a PNG's are: any uncompressed layout its masks describe, DX10's R8G8B8A8, and
// the blocks of BC4, BC5 and BC7 (by bcdec); and every DDS format's name, for the refusals.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pictures/DdsHeader.h"

namespace sablewren {

struct DdsTexels {
  enum class Kind { Masks, Bc4, Bc5, Bc7 };
  // Masks: what the colour masks hold. Luminance: red's mask is the grey of all three; alpha
  // alone: the colour is white.
  enum class Colour { Rgb, Luminance, White };
  Kind kind = Kind::Masks;
  std::string name;  // as the output names it: "R8G8B8", "X1R5G5B5", "R8G8B8A8_UNORM", "BC7_UNORM"
  Colour colour = Colour::Rgb;
  int texelBytes = 0;                    // Masks: 1 to 4
  std::array<std::uint32_t, 4> masks{};  // Masks: red, green, blue, alpha; 0 for a channel the texels lack

  // The bytes a level of width x height texels (each of `depth` slices) takes in the file.
  [[nodiscard]] std::int64_t LevelBytes(int width, int height, int depth) const;
};

// The texels of the pixel format `pixels` (with the DX10 header, of the DXGI format `dxgi`) where
// they are of a layout above: masks of 8, 16, 24 or 32 bits a texel, each channel's bits together
// and no two channels' on the same bits (colour with RGB, grey with LUMINANCE, alpha alone with
// ALPHA; alpha only with ALPHAPIXELS); R8G8B8A8_UNORM; BC4_UNORM, BC5_UNORM and BC7_UNORM, or the
// FourCCs ATI1, BC4U, ATI2 and BC5U; an _SRGB format as its _UNORM twin. None for anything else.
[[nodiscard]] std::optional<DdsTexels> ReadableTexels(const dds::PixelFormat& pixels, std::optional<std::uint32_t> dxgi);

// One level (its slices one after another) as A8R8G8B8 texels (b, g, r, a): each channel widened
// to 8 bits by repeating its bits, or rounded to 8 where it has more; BC4 as grey, BC5 as red and
// green (blue 0). A missing colour channel is 0, a missing alpha 255. `level` holds LevelBytes.
[[nodiscard]] std::vector<std::uint8_t> ToA8R8G8B8(const DdsTexels& texels, std::span<const std::uint8_t> level, int width,
                                                   int height, int depth);

// The name of the format of `pixels` (and `dxgi`), as a refusal names it: the DXGI format's
// ("BC6H_UF16"), the FourCC's ("DXT2"), Direct3D 9's for a numbered one ("A16B16G16R16F"), P8 for
// a palette, or the layout its masks describe ("R3G3B2", "Q8W8V8U8").
[[nodiscard]] std::string DdsFormatName(const dds::PixelFormat& pixels, std::optional<std::uint32_t> dxgi);

}  // namespace sablewren
