// encode-alone FILE.png [fast|normal [OUT.dds]]: the DXT library alone, as a whole process timed
// from outside, reading FILE.png, making its whole mip chain as an import makes it, and encoding
// every level as DXT5 at its range fit (fast) or cluster fit (normal, the default), colour
// weighted by alpha: what an import at that --quality asks of it. One thread. With OUT.dds, the
// full picture's blocks are written there, for their PSNR. Built twice: with the DXT library
// built here (encode-alone), and with Debian's own (encode-alone-debian).
#include <squish.h>
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The next level as an import makes it: stb_image_resize from the level above, in linear light,
// colour weighted by alpha.
std::vector<std::uint8_t> Half(const std::vector<std::uint8_t>& from, int width, int height) {
  const int w = std::max(width / 2, 1), h = std::max(height / 2, 1);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
  stbir_resize_uint8_srgb(from.data(), width, height, 0, out.data(), w, h, 0, 4, 3, 0);
  return out;
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One level of DXT5 blocks as a DDS file: the header's fields in order, then the blocks.
void WriteDds(const char* path, int width, int height, const std::vector<std::uint8_t>& blocks) {
  std::vector<std::uint8_t> file;
  Put32(file, 0x20534444);  // "DDS "
  Put32(file, 124);
  Put32(file, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);  // caps, height, width, pixel format, linear size
  Put32(file, static_cast<std::uint32_t>(height));
  Put32(file, static_cast<std::uint32_t>(width));
  Put32(file, static_cast<std::uint32_t>(blocks.size()));
  for (int i = 0; i < 13; ++i) Put32(file, 0);  // depth, mipmap count, reserved
  Put32(file, 32);
  Put32(file, 0x4);         // a FourCC
  Put32(file, 0x35545844);  // "DXT5"
  for (int i = 0; i < 5; ++i) Put32(file, 0);
  Put32(file, 0x1000);  // a texture
  for (int i = 0; i < 4; ++i) Put32(file, 0);
  file.insert(file.end(), blocks.begin(), blocks.end());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string quality = argc >= 3 ? argv[2] : "normal";
  if (argc < 2 || argc > 4 || (quality != "fast" && quality != "normal")) {
    std::fprintf(stderr, "usage: encode-alone FILE.png [fast|normal [OUT.dds]]\n");
    return 2;
  }
  try {
    int width = 0, height = 0, channels = 0;
    stbi_uc* texels = stbi_load(argv[1], &width, &height, &channels, 4);
    if (texels == nullptr) throw std::runtime_error(std::string(argv[1]) + " could not be read");
    struct Level {
      int width, height;
      std::vector<std::uint8_t> rgba;
    };
    std::vector<Level> levels{{width, height, std::vector<std::uint8_t>(texels, texels + std::size_t{4} * width * height)}};
    stbi_image_free(texels);
    while (levels.back().width > 1 || levels.back().height > 1) {
      const Level& last = levels.back();
      levels.push_back({std::max(last.width / 2, 1), std::max(last.height / 2, 1), Half(last.rgba, last.width, last.height)});
    }
    const int fit = quality == "fast" ? squish::kColourRangeFit : squish::kColourClusterFit;
    const int flags = squish::kDxt5 | fit | squish::kWeightColourByAlpha;
    std::size_t bytesOut = 0;
    for (const Level& level : levels) {
      std::vector<std::uint8_t> blocks(static_cast<std::size_t>(squish::GetStorageRequirements(level.width, level.height, flags)));
      squish::CompressImage(level.rgba.data(), level.width, level.height, blocks.data(), flags);
      if (argc == 4 && bytesOut == 0) WriteDds(argv[3], level.width, level.height, blocks);
      bytesOut += blocks.size();
    }
    std::fprintf(stderr, "%zu levels, %zu bytes\n", levels.size(), bytesOut);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "encode-alone: %s\n", e.what());
    return 1;
  }
  return 0;
}
