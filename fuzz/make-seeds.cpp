// make-seeds FOLDER: the fuzzer's seed corpus, maps from the map builder: the sample, small maps
// with each location and raw size, and damaged ones.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "MapBuilder.h"

using namespace sablewren;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  std::vector<MapSpec> specs{SampleSpec()};
  for (RawHome home : {RawHome::Internal, RawHome::MainMenu, RawHome::Shared, RawHome::SinglePlayerShared}) {
    for (std::uint32_t size : {0u, 1u, 512u, 513u}) {
      MapSpec spec;
      spec.tags = {Bitmap("a", {Chunk(home, size)}), OtherTag("b", "shad", 40)};
      specs.push_back(spec);
    }
  }
  MapSpec damaged = SampleSpec();
  damaged.tagCount = 0xFFFF;
  specs.push_back(damaged);
  damaged = SampleSpec();
  damaged.tags[0].chunkCount = 0xFFFFFFFF;
  specs.push_back(damaged);
  damaged = SampleSpec();
  damaged.namesLast = true;
  specs.push_back(damaged);
  int n = 0;
  for (const MapSpec& spec : specs) {
    const ByteImage image = BuildMap(spec).map;
    std::ofstream out(folder / ("seed-" + std::to_string(n++) + ".map"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  std::printf("%d seeds in %s\n", n, folder.string().c_str());
  return 0;
}
