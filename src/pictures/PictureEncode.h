// One level's 8-bit RGBA texels (r, g, b, a for each texel, row by row, each slice after the one
// before) encoded in a chunk's format: the way back of DecodeLevel. Uncompressed formats are
// packed with rounding to the nearest value (so that a level decoded and encoded again is the
// same bytes); DXT1, DXT3 and DXT5 by the DXT library. The result is linear: a swizzled chunk
// swizzles it afterwards.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sablewren {

// How hard the DXT encoder looks for the best colours: the library's range fit, cluster fit, or
// iterative cluster fit.
enum class EncodeQuality { Fast, Normal, Best };

// Whether a chunk's format can be written from a picture: every format a PNG can show.
[[nodiscard]] bool CanEncode(std::uint16_t format);

// `rgba` holds width × height × depth texels; DXT blocks are encoded on `workers` threads. MapError
// for a format that cannot be written (the palettized and float formats), naming it.
[[nodiscard]] std::vector<std::uint8_t> EncodeLevel(std::uint16_t format, std::span<const std::uint8_t> rgba, int width,
                                                    int height, int depth, EncodeQuality quality = EncodeQuality::Normal,
                                                    unsigned workers = 1);

}  // namespace sablewren
