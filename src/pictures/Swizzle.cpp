// The original Xbox's swizzled texel order.
#include "pictures/Swizzle.h"

#include <cstring>

namespace sablewren {

std::uint64_t SwizzledIndex(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint32_t width,
                            std::uint32_t height, std::uint32_t depth) {
  std::uint64_t index = 0;
  int bit = 0;
  for (std::uint64_t mask = 1; mask < width || mask < height || mask < depth; mask <<= 1) {
    if (mask < width) index |= std::uint64_t{(x & mask) != 0} << bit++;
    if (mask < height) index |= std::uint64_t{(y & mask) != 0} << bit++;
    if (mask < depth) index |= std::uint64_t{(z & mask) != 0} << bit++;
  }
  return index;
}

std::vector<std::uint8_t> Unswizzle(std::span<const std::uint8_t> level, std::uint32_t width, std::uint32_t height,
                                    std::uint32_t depth, int texelBytes) {
  const auto bytes = static_cast<std::size_t>(texelBytes);
  std::vector<std::uint8_t> linear(level.size());
  std::size_t to = 0;
  for (std::uint32_t z = 0; z < depth; ++z) {
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x, to += bytes) {
        const std::uint64_t from = SwizzledIndex(x, y, z, width, height, depth) * bytes;
        if (from + bytes <= level.size() && to + bytes <= linear.size()) std::memcpy(&linear[to], &level[from], bytes);
      }
    }
  }
  return linear;
}

}  // namespace sablewren
