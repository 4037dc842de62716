// encode-alone FILE.png: the time the DXT library alone takes to encode the picture of FILE.png
// and its whole mip chain as DXT5 at its cluster fit, colour weighted by alpha (what an import at
// --quality normal asks of it), printed in seconds. The levels are made before the clock starts,
// as an import makes them (the texels decide how long the fit takes). Run with OMP_NUM_THREADS=1
// for one core.
#include <squish.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

#include "pictures/PictureInput.h"

using namespace sablewren;

namespace {

// The next level as an import makes it: stb_image_resize from the level above, in linear light,
// colour weighted by alpha.
std::vector<std::uint8_t> Half(const std::vector<std::uint8_t>& from, int width, int height) {
  const int w = std::max(width / 2, 1), h = std::max(height / 2, 1);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
  stbir_resize_uint8_srgb(from.data(), width, height, 0, out.data(), w, h, 0, 4, 3, 0);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: encode-alone FILE.png\n");
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const InputPicture picture = ReadPictureFile(bytes, argv[1]);
    struct Level {
      int width, height;
      std::vector<std::uint8_t> rgba;
    };
    std::vector<Level> levels{{picture.width, picture.height, picture.data}};
    while (levels.back().width > 1 || levels.back().height > 1) {
      const Level& last = levels.back();
      levels.push_back({std::max(last.width / 2, 1), std::max(last.height / 2, 1), Half(last.rgba, last.width, last.height)});
    }
    const int flags = squish::kDxt5 | squish::kColourClusterFit | squish::kWeightColourByAlpha;
    std::size_t bytesOut = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const Level& level : levels) {
      std::vector<std::uint8_t> blocks(static_cast<std::size_t>(squish::GetStorageRequirements(level.width, level.height, flags)));
      squish::CompressImage(level.rgba.data(), level.width, level.height, blocks.data(), flags);
      bytesOut += blocks.size();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f\n", seconds);
    std::fprintf(stderr, "%zu levels, %zu bytes\n", levels.size(), bytesOut);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "encode-alone: %s\n", e.what());
    return 1;
  }
  return 0;
}
