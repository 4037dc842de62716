// make-raw-maps --tags N FOLDER: writes rawN.map with N tags of every class whose raw data is
// known (a bitmap every 5th with two chunks, then models, animation graphs, decorators, particle
// models and weather in turn, each reading a block of its own from a shared map), and its shared
// maps, into FOLDER: list --raw against list.
// make-raw-maps --blocks N FOLDER: writes blocksN.map with N tags of those classes, each reading a
// 4 MiB block from the three shared maps in turn, and those maps: internalize --class all --all's
// time and memory (a raw offset reaches 1 GiB of a file, so a map takes at most about 250).
// --pc before either makes the map a PC map, whose decorator sets take the animation graphs' turn
// (a PC graph's data lies inside its meta).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "MapBuilder.h"

using namespace sablewren;

namespace {

constexpr std::uint32_t MiB = 1u << 20;
constexpr RawHome kHomes[] = {RawHome::Shared, RawHome::MainMenu, RawHome::SinglePlayerShared};

// The t-th tag of another class than bitmaps, reading raw block `block`.
TagSpec RawTag(int t, std::size_t block, bool pc) {
  struct Kind {
    const char* tagClass;
    const char* path;
  };
  static const Kind kinds[] = {{"mode", "Sections"}, {"jmad", "Tag Resource Groups"}, {"DECR", ""}, {"PRTM", ""}, {"weat", "Particle System"}};
  static const Kind decoratorSet{"dc*s", "Decorators/Cache Blocks"};
  const Kind& kind = pc && t % 5 == 1 ? decoratorSet : kinds[static_cast<std::size_t>(t) % 5];
  char name[64];
  std::snprintf(name, sizeof name, "objects\\tag%07d", t);
  TagSpec tag = OtherTag(name, kind.tagClass);
  tag.raw = {{kind.path, block}};
  return tag;
}

MapSpec ManyTags(int count, bool pc) {
  MapSpec spec;
  spec.mapName = "raw" + std::to_string(count);
  spec.pc = pc;
  if (count > 60000) spec.structureBsps = 0;  // no scenario could be named past the 65,536th tag
  spec.tags.reserve(static_cast<std::size_t>(count));
  for (int t = 0; t < count; ++t) {
    if (t % 5 == 0) {
      char name[64];
      std::snprintf(name, sizeof name, "objects\\bitmap%07d", t);
      spec.tags.push_back(Bitmap(name, {Chunk(RawHome::Shared, 700), Chunk(RawHome::MainMenu, 300)}));
      continue;
    }
    spec.rawBlocks.push_back({kHomes[t % 3], 700});
    spec.tags.push_back(RawTag(t, spec.rawBlocks.size() - 1, pc));
  }
  return spec;
}

MapSpec ManyBlocks(int count, bool pc) {
  MapSpec spec;
  spec.mapName = "blocks" + std::to_string(count);
  spec.pc = pc;
  for (int b = 0; b < count; ++b) {
    spec.rawBlocks.push_back({kHomes[b % 3], 4 * MiB});
    spec.tags.push_back(RawTag(b, spec.rawBlocks.size() - 1, pc));
  }
  return spec;
}

}  // namespace

int main(int argc, char** argv) {
  const bool pc = argc > 1 && std::string(argv[1]) == "--pc";
  if (pc) --argc, ++argv;
  const std::string mode = argc == 4 ? argv[1] : "";
  if (mode != "--tags" && mode != "--blocks") {
    std::fprintf(stderr, "usage: make-raw-maps [--pc] --tags N FOLDER | [--pc] --blocks N FOLDER\n");
    return 2;
  }
  try {
    const int count = std::atoi(argv[2]);
    const auto path = mode == "--tags" ? BuildMap(ManyTags(count, pc)).WriteTo(argv[3], "raw" + std::to_string(count) + ".map")
                                       : BuildMap(ManyBlocks(count, pc)).WriteTo(argv[3], "blocks" + std::to_string(count) + ".map");
    std::printf("%s\n", path.string().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-raw-maps: %s\n", e.what());
    return 1;
  }
  return 0;
}
