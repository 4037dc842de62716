// debian-squish FLAGS WIDTH HEIGHT IN OUT: the RGBA texels in IN (WIDTH x HEIGHT, row by row)
// encoded by Debian's own libsquish with FLAGS (its flag bits), the blocks written to OUT: the
// reference the DXT library built here is checked against, in a program of its own, since the
// two libraries bear the same names.
#include <squish.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: debian-squish FLAGS WIDTH HEIGHT IN OUT\n");
    return 2;
  }
  const int flags = std::atoi(argv[1]), width = std::atoi(argv[2]), height = std::atoi(argv[3]);
  std::ifstream in(argv[4], std::ios::binary);
  const std::vector<unsigned char> rgba((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
    std::fprintf(stderr, "debian-squish: %s does not hold %d x %d texels\n", argv[4], width, height);
    return 1;
  }
  std::vector<unsigned char> blocks(static_cast<std::size_t>(squish::GetStorageRequirements(width, height, flags)));
  squish::CompressImage(rgba.data(), width, height, blocks.data(), flags);
  std::ofstream(argv[5], std::ios::binary).write(reinterpret_cast<const char*>(blocks.data()), static_cast<std::streamsize>(blocks.size()));
  return 0;
}
