// make-sample FOLDER: writes the sample map (sample.map) with bitmaps in every location, and the
// three shared maps that hold their raw data, into FOLDER; the same as a Halo 2 for Windows Vista
// map with its shared maps into FOLDER/pc (pcsample.map); and the sample with raw data of every
// class besides bitmaps, with its shared maps, into FOLDER/raw (rawsample.map), its PC twin into
// FOLDER/raw/pc (pcrawsample.map); and the game's folder, two level maps reading full shared maps
// with bitmaps of their own, into FOLDER/game.
#include <cstdio>
#include <filesystem>
#include <exception>

#include "GameFolder.h"
#include "MapBuilder.h"

using namespace sablewren;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-sample FOLDER\n");
    return 2;
  }
  try {
    const auto path = BuildMap(SampleSpec()).WriteTo(argv[1], "sample.map");
    const auto pc = BuildMap(PcSampleSpec()).WriteTo(std::filesystem::path(argv[1]) / "pc", "pcsample.map");
    const auto raw = BuildMap(RawSampleSpec()).WriteTo(std::filesystem::path(argv[1]) / "raw", "rawsample.map");
    const auto pcRaw = BuildMap(PcRawSampleSpec()).WriteTo(std::filesystem::path(argv[1]) / "raw" / "pc", "pcrawsample.map");
    const auto game = std::filesystem::path(argv[1]) / "game";
    BuildGameFolder().WriteTo(game);
    for (const auto& written : {path, pc, raw, pcRaw, game / "level1.map"}) std::printf("%s\n", written.string().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-sample: %s\n", e.what());
    return 1;
  }
  return 0;
}
