// make-bench-maps FOLDER: writes bench.map (512 MiB: raw data, tag data, and the bitmap
// "bench\target" whose 4 MiB chunk lies in shared.map) and a 256 MiB shared.map into FOLDER.
// make-bench-maps --tags N FOLDER: writes tagsN.map with N tags, a bitmap every 5th with two
// chunks in shared maps, named in reverse order, and its shared maps into FOLDER.
// make-bench-maps --six FOLDER: writes six.map, shaped as bench.map but with six bitmaps of one
// chunk each in the three shared maps (4 MiB, 1 MiB, 512, 256, 64 and 16 KiB), and those maps.
// make-bench-maps --folder N FOLDER: writes the game's folder of N maps of 10,000 tags each: the
// three shared maps (their own shaders, and a bitmap for each of the first level's) and N - 3
// levels shaped as tags10000.map, every chunk pointing into the shared maps, the same bytes in
// every level.
// make-bench-maps --chunks N FOLDER: writes chunksN.map with N bitmaps of one 4 MiB chunk each,
// in the three shared maps in turn, for internalize --all's memory (a raw offset reaches 1 GiB
// of a file, so a map takes at most about 250 of them).
// make-bench-maps --preview FOLDER: writes preview.map with one 4096 x 4096 DXT5 picture (no
// mipmaps) in shared.map, for the preview's memory.
// make-bench-maps --pictures FOLDER: writes pictures.map with 100 bitmaps of two real pictures
// each (512 x 512 DXT5 with its mipmaps in shared.map, 256 x 256 A8R8G8B8 in the map), and the
// edited pictures import --all takes: FOLDER/edited/ holds another picture for every chunk, named
// as extract --all names them, and FOLDER/edited1024.png a 1024 x 1024 picture.
// make-bench-maps --large-pictures FOLDER: writes large.map with 40 bitmaps of a 2048 x 2048
// A8R8G8B8 picture with its whole chain in shared.map, and FOLDER/edited/ another picture for each.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "MapBuilder.h"
#include "PictureMaker.h"
#include "pictures/PictureFiles.h"

using namespace sablewren;

namespace {

constexpr std::uint32_t MiB = 1u << 20;

MapSpec LargeMap() {
  MapSpec spec;
  spec.mapName = "bench";
  spec.tags = {
      Bitmap("bench\\internal", {Chunk(RawHome::Internal, 440 * MiB)}),
      OtherTag("bench\\scenario", "scnr", 70 * MiB),  // the tag data the proper method moves
      Bitmap("bench\\filler", {Chunk(RawHome::Shared, 252 * MiB)}),
      // A picture, so that extracting it is measured too: 1024 x 1024 A8R8G8B8 is 4 MiB.
      Bitmap("bench\\target", {Chunk(RawHome::Shared, MakePicture(11, 1024, 1024))}),
  };
  return spec;
}

MapSpec SixExternalChunks() {
  MapSpec spec;
  spec.mapName = "six";
  spec.tags = {Bitmap("bench\\internal", {Chunk(RawHome::Internal, 440 * MiB)}),
               OtherTag("bench\\scenario", "scnr", 70 * MiB)};
  const RawHome homes[] = {RawHome::Shared, RawHome::MainMenu, RawHome::SinglePlayerShared};
  const std::uint32_t sizes[] = {4 * MiB, MiB, 512 << 10, 256 << 10, 64 << 10, 16 << 10};
  for (int b = 0; b < 6; ++b) {
    spec.tags.push_back(Bitmap("bench\\six" + std::to_string(b + 1), {Chunk(homes[b % 3], sizes[b])}));
  }
  return spec;
}

MapSpec ManyTags(int count) {
  MapSpec spec;
  spec.mapName = "tags" + std::to_string(count);
  if (count > 60000) spec.structureBsps = 0;  // no scenario could be named past the 65,536th tag
  spec.tags.reserve(static_cast<std::size_t>(count));
  for (int t = 0; t < count; ++t) {
    char name[64];
    std::snprintf(name, sizeof name, "objects\\tag%07d", count - t);  // reverse order: the worst for a sorted insert
    if (t % 5 == 0) {
      spec.tags.push_back(Bitmap(name, {Chunk(RawHome::Shared, 700), Chunk(RawHome::MainMenu, 300)}));
    } else {
      spec.tags.push_back(OtherTag(name, "shad", 32));
    }
  }
  return spec;
}

constexpr std::int64_t kChunkBytes = 116;

// The signature, once bytes were written over a built map: the XOR of the words from 2048 to its end.
void Sign(BuiltMap& built) {
  std::uint32_t words = 0;
  for (std::int64_t at = 2048; at + 4 <= built.fileSize; at += 4) words ^= Read32(built.map, at);
  Write32(built.map, built.signatureAt, words);
}

// The game's folder of `count` maps of 10,000 tags each into `folder`.
void WriteFolder(int count, const std::filesystem::path& folder) {
  constexpr int kTags = 10000;
  MapSpec first = ManyTags(kTags);
  first.mapName = "level1";
  // Each shared map as large as a level: its own shaders, then a bitmap for each the level reads.
  for (const RawHome home : {RawHome::MainMenu, RawHome::Shared, RawHome::SinglePlayerShared}) {
    auto& own = first.sharedTags[static_cast<std::size_t>(home)];
    const int bitmaps = home == RawHome::SinglePlayerShared ? 0 : kTags / 5;
    for (int t = 0; t < kTags - bitmaps; ++t) own.push_back(OtherTag("shared\\shader" + std::to_string(t), "shad", 32));
  }
  const BuiltMap built = BuildMap(first);
  built.WriteTo(folder, "level1.map");
  for (int level = 2; level <= count - 3; ++level) {
    MapSpec spec = ManyTags(kTags);
    spec.mapName = "level" + std::to_string(level);
    spec.makeSharedMaps = false;
    for (const BuiltChunk& chunk : built.chunks) {
      ChunkSpec& c = spec.tags[chunk.tag].chunks[chunk.number - 1];
      c.rawOffset = chunk.rawOffset;
      c.bytesOfAnother = true;
    }
    BuiltMap map = BuildMap(spec);
    // Each chunk a copy of the first level's, which holds its shared map's, as every map that reads
    // one holds it (check of the folder finds them all alike).
    for (std::size_t c = 0; c < built.chunks.size(); ++c) {
      std::copy_n(built.map.begin() + built.chunks[c].offset, kChunkBytes, map.map.begin() + map.chunks[c].offset);
    }
    Sign(map);
    map.WriteTo(folder, spec.mapName + ".map");
  }
}

MapSpec ManyPictures() {
  constexpr std::uint16_t kA8R8G8B8 = 11, kDXT5 = 16;
  const PictureSpec dxt = MakePicture(kDXT5, 512, 512, 9);
  const PictureSpec colours = MakePicture(kA8R8G8B8, 256, 256);
  MapSpec spec;
  spec.mapName = "pictures";
  for (int b = 0; b < 100; ++b) {
    spec.tags.push_back(Bitmap("objects\\pictures\\picture" + std::to_string(b),
                               {Chunk(RawHome::Shared, dxt), Chunk(RawHome::Internal, colours)}));
  }
  return spec;
}

void WritePng(const std::filesystem::path& file, int width, int height, int seed) {
  const KnownPicture picture = TestPicture(width, height, seed);
  const auto png = EncodePng(picture.rgba, width, height);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

void WriteEditedPictures(const std::filesystem::path& folder) {
  for (int b = 0; b < 100; ++b) {
    const auto stem = folder / "edited" / "objects" / "pictures" / ("picture" + std::to_string(b));
    WritePng(stem.string() + "_1.png", 512, 512, 1000 + b);
    WritePng(stem.string() + "_2.png", 256, 256, 2000 + b);
  }
  WritePng(folder / "edited1024.png", 1024, 1024, 3);
}

MapSpec ManyChunks(int count) {
  MapSpec spec;
  spec.mapName = "chunks" + std::to_string(count);
  for (int b = 0; b < count; ++b) {
    const RawHome homes[] = {RawHome::Shared, RawHome::MainMenu, RawHome::SinglePlayerShared};
    spec.tags.push_back(Bitmap("bench\\chunk" + std::to_string(b), {Chunk(homes[b % 3], 4 * MiB)}));
  }
  return spec;
}

// 40 bitmaps of one 2048 x 2048 A8R8G8B8 picture with its whole chain (21 MiB) in shared.map, for
// the memory of import --all: 850 MiB of new data, near the 1 GiB a raw offset reaches.
constexpr int kLargePictures = 40;

MapSpec LargePictures() {
  constexpr std::uint16_t kA8R8G8B8 = 11;
  const PictureSpec picture = MakePicture(kA8R8G8B8, 2048, 2048, 11);
  MapSpec spec;
  spec.mapName = "large";
  for (int b = 0; b < kLargePictures; ++b) {
    spec.tags.push_back(Bitmap("bench\\large" + std::to_string(b), {Chunk(RawHome::Shared, picture)}));
  }
  return spec;
}

void WriteLargeEditedPictures(const std::filesystem::path& folder) {
  for (int b = 0; b < kLargePictures; ++b) {
    WritePng(folder / "edited" / "bench" / ("large" + std::to_string(b) + "_1.png"), 2048, 2048, 4000 + b);
  }
}

MapSpec OneLargePicture() {
  constexpr std::uint16_t kDXT5 = 16;
  MapSpec spec;
  spec.mapName = "preview";
  spec.tags = {Bitmap("bench\\large", {Chunk(RawHome::Shared, MakePicture(kDXT5, 4096, 4096))})};
  return spec;
}

}  // namespace

int main(int argc, char** argv) {
  const bool tags = argc == 4 && std::string(argv[1]) == "--tags";
  const bool chunks = argc == 4 && std::string(argv[1]) == "--chunks";
  const bool folder = argc == 4 && std::string(argv[1]) == "--folder";
  const bool pictures = argc == 3 && std::string(argv[1]) == "--pictures";
  const bool six = argc == 3 && std::string(argv[1]) == "--six";
  const bool preview = argc == 3 && std::string(argv[1]) == "--preview";
  const bool large = argc == 3 && std::string(argv[1]) == "--large-pictures";
  if (argc != 2 && !tags && !chunks && !folder && !pictures && !six && !preview && !large) {
    std::fprintf(stderr,
                 "usage: make-bench-maps FOLDER | --tags N FOLDER | --folder N FOLDER | --chunks N FOLDER | --six FOLDER | --pictures FOLDER | "
                 "--preview FOLDER | --large-pictures FOLDER\n");
    return 2;
  }
  try {
    const int count = tags || chunks || folder ? std::atoi(argv[2]) : 0;
    if (folder) {
      if (count < 4) throw std::invalid_argument("a folder holds the three shared maps and at least one level");
      WriteFolder(count, argv[3]);
      std::printf("%s\n", argv[3]);
      return 0;
    }
    const auto path = tags       ? BuildMap(ManyTags(count)).WriteTo(argv[3], "tags" + std::to_string(count) + ".map")
                      : chunks   ? BuildMap(ManyChunks(count)).WriteTo(argv[3], "chunks" + std::to_string(count) + ".map")
                      : pictures ? BuildMap(ManyPictures()).WriteTo(argv[2], "pictures.map")
                      : six      ? BuildMap(SixExternalChunks()).WriteTo(argv[2], "six.map")
                      : preview  ? BuildMap(OneLargePicture()).WriteTo(argv[2], "preview.map")
                      : large    ? BuildMap(LargePictures()).WriteTo(argv[2], "large.map")
                                 : BuildMap(LargeMap()).WriteTo(argv[1], "bench.map");
    if (pictures) WriteEditedPictures(argv[2]);
    if (large) WriteLargeEditedPictures(argv[2]);
    std::printf("%s\n", path.string().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-bench-maps: %s\n", e.what());
    return 1;
  }
  return 0;
}
