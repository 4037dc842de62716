// picture-psnr REFERENCE FILE: how close FILE's full picture is to REFERENCE's (each a PNG, a TGA
// or a DDS, a DDS decoded as a chunk of its format would be): the PSNR of each channel, red, green,
// blue and alpha, in dB ("inf" where the two are equal), printed on one line.
// picture-psnr --distinct FILE: the share of FILE's 4x4 blocks whose 16 texels all differ.
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "pictures/PictureDecode.h"
#include "pictures/PictureInput.h"

using namespace sablewren;

namespace {

struct Rgba {
  int width = 0, height = 0;
  std::vector<std::uint8_t> texels;
};

Rgba Read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  InputPicture picture = ReadPictureFile(bytes, path);
  if (picture.rgba()) return {picture.width, picture.height, std::move(picture.data)};
  return {picture.width, picture.height, DecodeLevel(picture.formats.front(), picture.data, picture.width, picture.height, 1)};
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::string(argv[1]) == "--distinct") {
      const Rgba p = Read(argv[2]);
      int all = 0, distinct = 0;
      for (int by = 0; by + 4 <= p.height; by += 4) {
        for (int bx = 0; bx + 4 <= p.width; bx += 4) {
          std::set<std::uint32_t> seen;
          for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
              const std::uint8_t* t = &p.texels[(static_cast<std::size_t>(by + y) * p.width + bx + x) * 4];
              seen.insert(std::uint32_t{t[0]} | std::uint32_t{t[1]} << 8 | std::uint32_t{t[2]} << 16 | std::uint32_t{t[3]} << 24);
            }
          }
          ++all;
          distinct += seen.size() == 16 ? 1 : 0;
        }
      }
      std::printf("%.4f\n", all > 0 ? static_cast<double>(distinct) / all : 0.0);
      return 0;
    }
    if (argc != 3) {
      std::fprintf(stderr, "usage: picture-psnr REFERENCE FILE | --distinct FILE\n");
      return 2;
    }
    const Rgba a = Read(argv[1]), b = Read(argv[2]);
    if (a.width != b.width || a.height != b.height) {
      std::fprintf(stderr, "picture-psnr: %dx%d against %dx%d\n", a.width, a.height, b.width, b.height);
      return 1;
    }
    const char* names[4] = {"R", "G", "B", "A"};
    for (int c = 0; c < 4; ++c) {
      double squares = 0;
      for (std::size_t i = static_cast<std::size_t>(c); i < a.texels.size(); i += 4) {
        const double d = static_cast<double>(a.texels[i]) - b.texels[i];
        squares += d * d;
      }
      const double mse = squares / (a.texels.size() / 4);
      if (mse == 0) {
        std::printf("%s inf%s", names[c], c == 3 ? "\n" : " ");
      } else {
        std::printf("%s %.3f%s", names[c], 10 * std::log10(255.0 * 255.0 / mse), c == 3 ? "\n" : " ");
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "picture-psnr: %s\n", e.what());
    return 1;
  }
  return 0;
}
