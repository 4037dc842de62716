// One level's texels decoded to 8-bit RGBA (r, g, b, a for each texel, row by row), colour kept
// exactly under zero alpha: DXT1, DXT3 and DXT5 by the DXT library, the other formats a PNG can
// show by bit replication.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sablewren {

// An n-bit channel (1 to 8 bits) widened to 8 bits by repeating its bits.
[[nodiscard]] std::uint8_t Widen(unsigned value, int bits);

// `data` is the level as stored, but unswizzled: `width` × `height` texels (of each of `depth`
// slices, one after another). MapError for a format a PNG cannot show.
[[nodiscard]] std::vector<std::uint8_t> DecodeLevel(std::uint16_t format, std::span<const std::uint8_t> data,
                                                    int width, int height, int depth);

}  // namespace sablewren
