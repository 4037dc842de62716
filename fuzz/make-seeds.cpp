// make-seeds FOLDER: the map fuzzer's seed corpus, maps from the map builder: the sample (Xbox and
// PC), the raw sample with every class (Xbox and PC; its BSP block in front of the index or behind
// it, a PC map's BSP metas of their own, its tables named by offset behind it), small maps with
// each location and raw size, a linear picture short of its pitch, crafted structure BSP lists,
// and damaged ones.
// make-seeds --pictures FOLDER: the picture fuzzer's, the DDS and PNG files extract writes of
// pictures of several formats and types, and files as other writers lay them out: TGA of each
// origin, coded or not, with and without alpha and its extension area; DDS of uncompressed layouts
// by their masks, DX10's R8G8B8A8 (an array of size 0), BC4, BC5 and BC7.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MapBuilder.h"
#include "PictureMaker.h"
#include "WriterLayouts.h"
#include "pictures/ChunkPicture.h"
#include "pictures/PictureData.h"
#include "pictures/PictureFormat.h"

using namespace sablewren;

namespace {

void Write(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int PictureSeeds(const std::filesystem::path& folder) {
  using namespace PictureFormatCode;
  const PictureSpec specs[] = {MakePicture(kDXT1, 8, 8, 3), MakePicture(kDXT5, 16, 8, 1), MakePicture(kA8R8G8B8, 4, 4, 2, true, PictureTypeCode::kCube),
                               MakePicture(kR5G6B5, 8, 4), MakePicture(kA8, 4, 2, 1, false, PictureTypeCode::kVolume, 2),
                               MakeLinearPicture(kA8R8G8B8, 24, 8), MakeLinearPicture(kA8Y8, 17, 5, 2)};
  int n = 0;
  for (const PictureSpec& spec : specs) {
    const ChunkPicture picture = PictureFor(spec);
    Write(folder / ("seed-" + std::to_string(n++) + ".dds"), ChunkDds(picture, spec.raw));
    Write(folder / ("seed-" + std::to_string(n++) + ".png"), ChunkPng(picture, spec.raw, 0));
  }
  const KnownPicture known = TestPicture(6, 4, 3);
  for (const int corner : {0, 1, 2, 3}) {
    TgaLayout layout;
    layout.topFirst = corner >= 2;
    layout.rightToLeft = corner % 2 == 1;
    layout.runLength = corner != 0;
    layout.alphaBits = corner == 1 ? 0 : 8;
    if (corner == 3) layout.attributesType = 0;
    Write(folder / ("seed-" + std::to_string(n++) + ".tga"), TgaFile(known, layout));
  }
  const MaskLayout masks[] = {{"R8G8B8", 0x40, 24, {0xFF0000, 0xFF00, 0xFF, 0}},
                              {"X1R5G5B5", 0x40, 16, {0x7C00, 0x3E0, 0x1F, 0}},
                              {"A8B8G8R8", 0x41, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
                              {"A4L4", 0x20001, 8, {0x0F, 0, 0, 0xF0}}};
  for (const MaskLayout& layout : masks) Write(folder / ("seed-" + std::to_string(n++) + ".dds"), MaskDds(known, layout));
  // DX10: R8G8B8A8 of an array of size 0, then 8x4 of BC4, BC5 and BC7 (two blocks each).
  for (const std::uint32_t dxgi : {28u, 80u, 83u, 98u}) {
    DdsFileSpec dds;
    dds.width = dxgi == 28 ? known.width : 8;
    dds.height = 4;
    dds.dxgi = dxgi;
    dds.arraySize = dxgi == 28 ? 0 : 1;
    std::vector<std::uint8_t> data = known.rgba;
    if (dxgi != 28) {
      data.clear();
      for (int block = 0; block < (dxgi == 80 ? 2 : 4); ++block) {
        const auto bc4 = Bc4Block(static_cast<std::uint8_t>(40 * block), 200, {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0});
        data.insert(data.end(), bc4.begin(), bc4.end());
      }
      if (dxgi == 98) {
        data.clear();
        for (int block = 0; block < 2; ++block) {
          const auto bc7 = Bc7Mode6Block({{{10, 20, 30, 127}, {120, 100, 80, 60}}}, {block, 1}, {0, 3, 6, 9, 12, 15, 1, 4, 7, 10, 13, 2, 5, 8, 11, 14});
          data.insert(data.end(), bc7.begin(), bc7.end());
        }
      }
    }
    Write(folder / ("seed-" + std::to_string(n++) + ".dds"), DdsFile(dds, data));
  }
  std::printf("%d seeds in %s\n", n, folder.string().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool pictures = argc == 3 && std::string(argv[1]) == "--pictures";
  if (argc != 2 && !pictures) {
    std::fprintf(stderr, "usage: make-seeds [--pictures] FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[argc - 1];
  std::filesystem::create_directories(folder);
  if (pictures) return PictureSeeds(folder);
  std::vector<MapSpec> specs{SampleSpec()};
  for (RawHome home : {RawHome::Internal, RawHome::MainMenu, RawHome::Shared, RawHome::SinglePlayerShared}) {
    for (std::uint32_t size : {0u, 1u, 512u, 513u}) {
      MapSpec spec;
      spec.tags = {Bitmap("a", {Chunk(home, size)}), OtherTag("b", "shad", 40)};
      specs.push_back(spec);
    }
  }
  // A linear picture whose raw size holds its texels packed, short of the rows at their pitch.
  MapSpec linear;
  linear.tags = {Bitmap("linear", {Chunk(RawHome::Internal, MakeLinearPicture(11, 24, 8))})};
  linear.tags[0].chunks[0].rawSizeStored = 24 * 8 * 4;
  specs.push_back(linear);
  // PC maps: the sample, a cube's faces in the PC's order and placeholders among its entries.
  specs.push_back(PcSampleSpec());
  MapSpec pc = PcSampleSpec();
  pc.pcTablesBehindIndex = true;
  specs.push_back(pc);
  // Every class's raw references: nested blocks, a BSP block, several references to one block.
  specs.push_back(RawSampleSpec());
  MapSpec raw = RawSampleSpec();
  raw.bspBehindIndex = true;
  specs.push_back(raw);
  // The PC's: decorator sets, cache blocks of 0x34 bytes, animation data inside its graphs' metas.
  specs.push_back(PcRawSampleSpec());
  MapSpec pcRaw = PcRawSampleSpec();
  pcRaw.bspBehindIndex = true;
  specs.push_back(pcRaw);
  pcRaw = PcRawSampleSpec();
  pcRaw.bspMetasInIndex = true;
  specs.push_back(pcRaw);
  // The tables the header and the globals name by offset behind the index; a PC map's localized
  // string tables named by its locale globals, for want of a globals tag.
  MapSpec tables = RawSampleSpec();
  tables.tablesBehindIndex = true;
  specs.push_back(tables);
  tables = PcSampleSpec();
  std::erase_if(tables.tags, [](const TagSpec& t) { return t.tagClass == "matg"; });
  specs.push_back(tables);
  MapSpec damaged = SampleSpec();
  damaged.damage.tagCount = 0xFFFF;
  specs.push_back(damaged);
  damaged = SampleSpec();
  damaged.tags[0].chunkCount = 0xFFFFFFFF;
  specs.push_back(damaged);
  damaged = SampleSpec();
  damaged.namesLast = true;
  specs.push_back(damaged);
  std::vector<ByteImage> images;
  for (const MapSpec& spec : specs) images.push_back(BuildMap(spec).map);
  // Crafted raw references: a lightmap group's buckets pointing back into the group, and a
  // model's sections' count past its meta.
  const BuiltMap built = BuildMap(RawSampleSpec());
  auto first = [&](const std::string& path) {
    return *std::find_if(built.rawRefs.begin(), built.rawRefs.end(), [&](const BuiltRawRef& r) { return r.path == path; });
  };
  const BuiltRawRef buckets = first("Lightmap Groups/Geometry Buckets"), sections = first("Sections");
  images.push_back(built.map);
  Write32(images.back(), buckets.blockField + 4,
          static_cast<std::uint32_t>(buckets.parentElement + built.bsps[0].address - built.bsps[0].offset));
  images.push_back(built.map);
  Write32(images.back(), sections.blockField, 0x00FFFFFF);
  // Structure BSP lists: a lightmap slot naming the sbsp, an element naming no tag (its sbsp and
  // ltmp named by none), and element 2's address on the scenario's decorator cache block's raw offset.
  MapSpec twoBsps = RawSampleSpec();
  twoBsps.structureBsps = 2;
  const BuiltMap bsps = BuildMap(twoBsps);
  const std::int64_t element1 = bsps.bsps[0].element, element2 = bsps.bsps[1].element;
  images.push_back(bsps.map);
  Write32(images.back(), element1 + 0x1C, Read32(bsps.map, element1 + 0x14));
  images.push_back(bsps.map);
  Write32(images.back(), element2 + 0x14, 0xFFFFFFFF);
  Write32(images.back(), element2 + 0x1C, 0xFFFFFFFF);
  const auto scenarioCache = std::find_if(bsps.rawRefs.begin(), bsps.rawRefs.end(), [&](const BuiltRawRef& r) {
    return r.entry == bsps.scenarioEntry && r.path == "Decorators/Cache Blocks";
  });
  images.push_back(bsps.map);
  Write32(images.back(), scenarioCache->blockField + 4, static_cast<std::uint32_t>(element2 + 8 + bsps.metaMagic));
  // A PC decorator set's cache blocks' count past its meta.
  const BuiltMap pcBuilt = BuildMap(PcRawSampleSpec());
  const auto cacheBlocks = std::find_if(pcBuilt.rawRefs.begin(), pcBuilt.rawRefs.end(),
                                        [](const BuiltRawRef& r) { return r.path == "Decorators/Cache Blocks"; });
  images.push_back(pcBuilt.map);
  Write32(images.back(), cacheBlocks->blockField, 0x00FFFFFF);
  int n = 0;
  for (const ByteImage& image : images) {
    std::ofstream out(folder / ("seed-" + std::to_string(n++) + ".map"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  std::printf("%d seeds in %s\n", n, folder.string().c_str());
  return 0;
}
