// make-bench-maps FOLDER: writes bench.map (512 MiB: raw data, tag data, and the bitmap
// "bench\target" whose 4 MiB chunk lies in shared.map) and a 256 MiB shared.map into FOLDER.
#include <cstdio>
#include <exception>

#include "MapBuilder.h"

using namespace sablewren;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-bench-maps FOLDER\n");
    return 2;
  }
  constexpr std::uint32_t MiB = 1u << 20;
  MapSpec spec;
  spec.mapName = "bench";
  spec.tags = {
      Bitmap("bench\\internal", {Chunk(RawHome::Internal, 440 * MiB)}),
      OtherTag("bench\\scenario", "scnr", 70 * MiB),  // the tag data the proper method moves
      Bitmap("bench\\filler", {Chunk(RawHome::Shared, 252 * MiB)}),
      Bitmap("bench\\target", {Chunk(RawHome::Shared, 4 * MiB)}),
  };
  try {
    const auto path = BuildMap(spec).WriteTo(argv[1], "bench.map");
    std::printf("%s\n", path.string().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-bench-maps: %s\n", e.what());
    return 1;
  }
  return 0;
}
