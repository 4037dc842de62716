// The original Xbox's swizzled texel order.
#include "pictures/Swizzle.h"

#include <cstring>

namespace sablewren {

// In a 4 × 2 × 1 level, (3, 0, 0) takes x's low bit to bit 0, y's only bit to bit 1 and x's high
// bit to bit 2: index 5, where linear order has 3.
std::uint64_t SwizzledIndex(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t width,
                            std::uint32_t height, std::uint32_t depth) {
  std::uint64_t index = 0;
  int bit = 0;
  // The mask is 64 bits wide so that it can pass even the largest 32-bit dimension instead of
  // wrapping to 0.
  for (std::uint64_t mask = 1; mask < width || mask < height || mask < depth; mask <<= 1) {
    if (mask < width) index |= std::uint64_t{(x & mask) != 0} << bit++;
    if (mask < height) index |= std::uint64_t{(y & mask) != 0} << bit++;
    if (mask < depth) index |= std::uint64_t{(z & mask) != 0} << bit++;
  }
  return index;
}

namespace {

// Every texel moved between the linear and the swizzled order, one way or the other.
std::vector<std::uint8_t> Reorder(std::span<const std::uint8_t> from, std::uint32_t width, std::uint32_t height,
                                  std::uint32_t depth, int texelBytes, bool toLinear) {
  const auto bytes = static_cast<std::size_t>(texelBytes);
  // Starts as zeros, which stay wherever no texel is copied.
  std::vector<std::uint8_t> to(from.size());
  std::size_t linear = 0;
  for (std::uint32_t z = 0; z < depth; ++z) {
    for (std::uint32_t y = 0; y < height; ++y) {
      // `linear` is a byte offset that advances with every texel, copied or not, so x must stay
      // the innermost loop.
      for (std::uint32_t x = 0; x < width; ++x, linear += bytes) {
        const std::uint64_t swizzled = SwizzledIndex(x, y, z, width, height, depth) * bytes;
        const std::uint64_t source = toLinear ? swizzled : linear;
        const std::uint64_t target = toLinear ? linear : swizzled;
        // Texels outside the data are skipped, as when the level is too short or a side is not a
        // power of two: in a 3 × 3 level, (2, 2) has index 12, past its 9 texels.
        if (source + bytes <= from.size() && target + bytes <= to.size()) std::memcpy(&to[target], &from[source], bytes);
      }
    }
  }
  return to;
}

}  // namespace

std::vector<std::uint8_t> Unswizzle(std::span<const std::uint8_t> level, std::uint32_t width, std::uint32_t height,
                                    std::uint32_t depth, int texelBytes) {
  return Reorder(level, width, height, depth, texelBytes, true);
}

// Undoes Unswizzle for a level whose sides are powers of two and whose data holds exactly its
// texels.
std::vector<std::uint8_t> Swizzle(std::span<const std::uint8_t> linear, std::uint32_t width, std::uint32_t height,
                                  std::uint32_t depth, int texelBytes) {
  return Reorder(linear, width, height, depth, texelBytes, false);
}

}  // namespace sablewren
