// The original Xbox's swizzled texel order: the texel at (x, y, z) lies at the index whose bits
// interleave x's, y's and z's bits in turn, x's first, for as long as each has bits left; the
// larger dimensions' remaining bits follow in order. Each level and each face is swizzled on its
// own, with its own size.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sablewren {

// Where the swizzled order keeps the texel (x, y, z) of a width × height × depth level.
[[nodiscard]] std::uint64_t SwizzledIndex(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t depth);

// A swizzled level's texels (of `texelBytes` bytes each) in linear order: row by row, slice by slice.
[[nodiscard]] std::vector<std::uint8_t> Unswizzle(std::span<const std::uint8_t> level, std::uint32_t width,
                                                  std::uint32_t height, std::uint32_t depth, int texelBytes);

// The other way: a level's texels in linear order put in the swizzled order.
[[nodiscard]] std::vector<std::uint8_t> Swizzle(std::span<const std::uint8_t> linear, std::uint32_t width,
                                                std::uint32_t height, std::uint32_t depth, int texelBytes);

}  // namespace sablewren
