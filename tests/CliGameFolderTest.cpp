// The game's folder end to end: the shared maps opened as maps by every verb, their own chunks
// read from their own bytes, and what the level maps read of them kept by every edit of them.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CliRun.h"
#include "GameFolder.h"
#include "PictureMaker.h"
#include "RunProgram.h"
#include "TempFolder.h"
#include "pictures/PictureFiles.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

constexpr const char* kPreview = "ui\\level_previews\\ascension";
constexpr const char* kDecal = "levels\\shared\\decal";

struct Folder {
  explicit Folder(bool pc = false) : built(BuildGameFolder(pc)) { built.WriteTo(folder.path()); }
  [[nodiscard]] std::string Map(const char* file) const { return (folder / file).string(); }

  TempFolder folder;
  GameFolder built;
};

// The picture `bitmap` (chunk 1) of `map` extracted as a PNG and decoded.
std::vector<std::uint8_t> Extracted(const Folder& f, const char* map, const char* bitmap) {
  const fs::path png = f.folder / (std::string(map) + ".png");
  fs::remove(png);
  const ProgramResult r = Cli({"extract", f.Map(map), "--bitmap", bitmap, "--output", png.string()});
  EXPECT_EQ(r.status, 0) << map << ": " << r.err;
  return ReadPngPicture(png).rgba;
}

ProgramResult Import(const Folder& f, const char* map, const char* bitmap, const fs::path& png,
                     std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"import", f.Map(map), "--bitmap", bitmap, png.string()};
  args.insert(args.end(), more.begin(), more.end());
  return Cli(args);
}

}  // namespace

TEST(GameFolder, EveryVerbOpensTheSharedMapsAsMapsAndReadsTheirOwnChunksFromTheirOwnBytes) {
  Folder f;
  const struct {
    const char* file;
    const char* bitmap;  // its own tag 0
  } shared[] = {{"mainmenu.map", kPreview}, {"shared.map", "shared\\bitmaps\\rock"},
                {"single_player_shared.map", "single_player\\bitmaps\\sky"}};
  for (const auto& s : shared) {
    SCOPED_TRACE(s.file);
    const std::string before = ReadWholeFile(f.folder / s.file);
    const ProgramResult list = Cli({"list", f.Map(s.file)});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find(s.bitmap), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("internal"), std::string::npos) << list.out;
    const ProgramResult check = Cli({"check", f.Map(s.file)});
    EXPECT_EQ(check.status, 0) << check.out;
    const ProgramResult all = Cli({"extract", f.Map(s.file), "--all", "--output-dir", (f.folder / "pictures").string()});
    EXPECT_EQ(all.status, 0) << all.err;
    // Nothing of its own to copy, and nothing to sign anew.
    const ProgramResult internalize = Cli({"internalize", f.Map(s.file), "--all"});
    EXPECT_EQ(internalize.status, 0) << internalize.err;
    EXPECT_NE(internalize.out.find("already internal"), std::string::npos) << internalize.out;
    EXPECT_EQ(Cli({"resign", f.Map(s.file), "--check"}).status, 0);
    EXPECT_EQ(ReadWholeFile(f.folder / s.file), before);
  }
  // mainmenu.map's preview, marked as mainmenu.map's own, is the picture both levels read there.
  const PictureSpec preview = MakePicture(11, 64, 64);
  EXPECT_EQ(Extracted(f, "mainmenu.map", kPreview), PictureOf(preview, 0, 0).rgba);
  EXPECT_EQ(Extracted(f, "level1.map", kPreview), PictureOf(preview, 0, 0).rgba);
  EXPECT_EQ(Extracted(f, "level2.map", kPreview), PictureOf(preview, 0, 0).rgba);
}

TEST(GameFolder, AnImportIntoASharedMapsChunkIsReadByEveryMapThatPointsThere) {
  // The same layout, into shared.map's chunk that both levels read: written over its old data,
  // every map reading the new picture.
  Folder f;
  const fs::path png = f.folder / "decal.png";
  const std::vector<std::uint8_t> picture = WritePng(png, 32, 32, 7);
  const std::string levels = ReadWholeFile(f.folder / "level1.map") + ReadWholeFile(f.folder / "level2.map");
  const ProgramResult r = Import(f, "shared.map", kDecal, png);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("in place of its old data"), std::string::npos) << r.out;
  for (const char* map : {"shared.map", "level1.map", "level2.map"}) {
    SCOPED_TRACE(map);
    EXPECT_EQ(Extracted(f, map, kDecal), picture);
  }
  EXPECT_EQ(ReadWholeFile(f.folder / "level1.map") + ReadWholeFile(f.folder / "level2.map"), levels);
  EXPECT_EQ(Cli({"check", f.Map("shared.map")}).status, 0);
}

TEST(GameFolder, APictureOfAnotherSizeForASharedMapsChunkIsResizedToItOrRefusedNamingItsReaders) {
  Folder f;
  const fs::path png = f.folder / "small.png";
  WritePng(png, 32, 32, 4);
  const std::string before = ReadWholeFile(f.folder / "mainmenu.map");
  // Refused: the 64x64 chunk is read as 64x64 by both levels.
  const ProgramResult refused = Import(f, "mainmenu.map", kPreview, png);
  EXPECT_EQ(refused.status, 1);
  for (const char* says : {"its picture is 32x32, and the chunk's 64x64 is kept", "mainmenu.map is a shared map",
                           "level1.map (bitmap ui\\level_previews\\ascension, reflexive number 1) and level2.map",
                           "--resize makes the picture 64x64", "The map was not changed."}) {
    EXPECT_NE(refused.err.find(says), std::string::npos) << says << "\n" << refused.err;
  }
  EXPECT_EQ(ReadWholeFile(f.folder / "mainmenu.map"), before);
  // Nor another format or count of levels.
  for (const std::vector<std::string>& asked : {std::vector<std::string>{"--format", "DXT1"}, {"--mipmaps", "all"}}) {
    const ProgramResult other = Import(f, "mainmenu.map", kPreview, f.folder / "small.png", asked);
    EXPECT_EQ(other.status, 1) << asked[0];
    EXPECT_NE(other.err.find(" kept: mainmenu.map is a shared map"), std::string::npos) << other.err;
  }
  EXPECT_EQ(ReadWholeFile(f.folder / "mainmenu.map"), before);
  // --resize makes it the chunk's size, and what both levels read is the new picture.
  const ProgramResult resized = Import(f, "mainmenu.map", kPreview, png, {"--resize"});
  ASSERT_EQ(resized.status, 0) << resized.err;
  EXPECT_NE(resized.out.find("64x64 A8R8G8B8 0 mips, 16384 bytes encoded, in place of its old data"), std::string::npos)
      << resized.out;
  const std::vector<std::uint8_t> shown = Extracted(f, "mainmenu.map", kPreview);
  EXPECT_EQ(shown.size(), 64u * 64 * 4);
  EXPECT_NE(shown, PictureOf(MakePicture(11, 64, 64), 0, 0).rgba);
  EXPECT_EQ(Extracted(f, "level1.map", kPreview), shown);
  EXPECT_EQ(Extracted(f, "level2.map", kPreview), shown);
}

TEST(GameFolder, ASharedMapsChunkIsWrittenOnlyOverItsOwnDataAndItsReadersAreLookedForWhereTold) {
  Folder f;
  const fs::path png = f.folder / "rock.png";
  WritePng(png, 64, 64, 2);
  // shared.map's decal pointed at the rock's bytes: neither is the other's alone, and a shared
  // map's chunk is never moved elsewhere.
  std::string shared = ReadWholeFile(f.folder / "shared.map");
  const BuiltMap& built = f.built.Shared(RawHome::Shared);
  const std::int64_t decal = built.Chunk(1, 1).offset + 28;
  for (int i = 0; i < 4; ++i) shared[static_cast<std::size_t>(decal + i)] = static_cast<char>(built.Chunk(0, 1).rawOffset >> (8 * i));
  WriteWholeFile(f.folder / "shared.map", shared);
  const ProgramResult r = Import(f, "shared.map", "shared\\bitmaps\\rock", png, {"--yes", "--method", "proper"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("its new data cannot go over its old data (it overlaps the raw data of bitmap levels\\shared\\decal"),
            std::string::npos) << r.err;
  EXPECT_NE(r.err.find("it may be written nowhere else: shared.map is a shared map, and level2.map (bitmap shared\\bitmaps\\rock"),
            std::string::npos) << r.err;
  EXPECT_EQ(ReadWholeFile(f.folder / "shared.map"), shared);
  // The same refusal in a batch names the chunk once.
  fs::create_directories(f.folder / "pictures" / "shared" / "bitmaps");
  fs::copy_file(png, f.folder / "pictures" / "shared" / "bitmaps" / "rock_1.png");
  const ProgramResult batch =
      Cli({"import", f.Map("shared.map"), "--all", "--input-dir", (f.folder / "pictures").string(), "--yes", "--method", "proper"});
  EXPECT_EQ(batch.status, 1);
  EXPECT_EQ(batch.err.rfind("Bitmap shared\\bitmaps\\rock reflexive number 1: its new data cannot go over its old data", 0), 0u)
      << batch.err;
  EXPECT_EQ(batch.err.find("Bitmap", 1), std::string::npos) << batch.err;
  EXPECT_EQ(ReadWholeFile(f.folder / "shared.map"), shared);
  // Alone in a folder of its own, its readers are those of --maps-dir.
  TempFolder alone;
  fs::copy_file(f.folder / "mainmenu.map", alone / "mainmenu.map");
  WritePng(alone / "small.png", 32, 32, 4);
  const std::vector<std::string> args = {"import", (alone / "mainmenu.map").string(), "--bitmap", kPreview,
                                         (alone / "small.png").string()};
  EXPECT_NE(Cli(args).err.find("no map in"), std::string::npos);
  std::vector<std::string> withReaders = args;
  withReaders.insert(withReaders.end(), {"--maps-dir", f.folder.path().string()});
  EXPECT_NE(Cli(withReaders).err.find("level1.map (bitmap"), std::string::npos);
}

TEST(GameFolder, AnImportIntoASharedMapsChunkLeavesTheBytesPastItsNewDataAsTheyWere) {
  // shared.map's crosshair (1x1 A8, its data 128 bytes) made to claim 4096 bytes, over the raw data
  // of the level's other classes that follows it there: the new picture's 128 bytes go over its
  // old ones, and what the level reads behind them stays.
  TempFolder folder;
  const BuiltMap built = BuildMap(RawSampleSpec());
  (void)built.WriteTo(folder.path(), "rawsample.map");
  const auto crosshair = std::find_if(built.chunks.begin(), built.chunks.end(), [&](const BuiltChunk& c) {
    return c.home == RawHome::Shared && c.rawSize == 128;
  });
  ASSERT_NE(crosshair, built.chunks.end());
  std::string shared = ReadWholeFile(folder / "shared.map");
  constexpr std::uint32_t kClaimed = 4096;
  for (int i = 0; i < 4; ++i) shared[static_cast<std::size_t>(crosshair->sharedChunk + 52 + i)] = static_cast<char>(kClaimed >> (8 * i));
  WriteWholeFile(folder / "shared.map", shared);
  std::vector<BuiltRawBlock> behind;
  for (const BuiltRawBlock& block : built.rawBlocks) {
    if (block.home == RawHome::Shared && block.position > crosshair->position && block.position < crosshair->position + kClaimed) {
      behind.push_back(block);
    }
  }
  ASSERT_FALSE(behind.empty());
  // A texel whose alpha (all that A8 keeps) is not the one the chunk holds.
  const fs::path png = folder / "dot.png";
  const std::uint8_t held = PictureOf(MakePicture(0, 1, 1), 0, 0).rgba[3];
  const std::vector<std::uint8_t> texel = {0, 0, 0, static_cast<std::uint8_t>(held ^ 0xFF)};
  const std::vector<std::uint8_t> dot = EncodePng(texel, 1, 1);
  WriteWholeFile(png, std::string(dot.begin(), dot.end()));
  const ProgramResult r = Cli({"import", (folder / "shared.map").string(), "--bitmap", "ui\\hud\\crosshair", png.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("in place of its old data"), std::string::npos) << r.out;
  const std::string after = ReadWholeFile(folder / "shared.map");
  for (const BuiltRawBlock& block : behind) {
    EXPECT_EQ(after.substr(static_cast<std::size_t>(block.position), block.bytes.size()),
              std::string(block.bytes.begin(), block.bytes.end()))
        << "raw block at " << block.position;
  }
}

TEST(GameFolder, TheProperMethodNeverMovesASharedMapsRawDataThatLiesBehindItsIndex) {
  // shared.map's two bitmaps made to read mainmenu.map's pictures: the first internalized by
  // appending, so that its data lies behind shared.map's index, where the proper method would move it.
  Folder f;
  std::string shared = ReadWholeFile(f.folder / "shared.map");
  const BuiltMap& built = f.built.Shared(RawHome::Shared);
  const BuiltMap& menu = f.built.Shared(RawHome::MainMenu);
  auto put = [&](std::int64_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) shared[static_cast<std::size_t>(at + i)] = static_cast<char>(value >> (8 * i));
  };
  for (std::size_t tag : {0u, 1u}) {
    put(built.Chunk(tag, 1).offset + 28, menu.Chunk(tag, 1).rawOffset);
    put(built.Chunk(tag, 1).offset + 52, menu.Chunk(tag, 1).rawSize);
  }
  WriteWholeFile(f.folder / "shared.map", shared);
  ASSERT_EQ(Cli({"internalize", f.Map("shared.map"), "--bitmap", kDecal, "--chunk", "1"}).status, 0);
  const std::string appended = ReadWholeFile(f.folder / "shared.map");
  const ProgramResult proper = Cli({"internalize", f.Map("shared.map"), "--bitmap", "shared\\bitmaps\\rock", "--chunk", "1",
                                    "--method", "proper", "--yes"});
  EXPECT_EQ(proper.status, 1);
  EXPECT_NE(proper.err.find("The proper method would move the raw data of bitmap levels\\shared\\decal"), std::string::npos)
      << proper.err;
  EXPECT_NE(proper.err.find("of shared.map, a shared map: the maps that read it point at it where it lies"), std::string::npos)
      << proper.err;
  EXPECT_EQ(ReadWholeFile(f.folder / "shared.map"), appended);
  // Appended, nothing moves.
  EXPECT_EQ(Cli({"internalize", f.Map("shared.map"), "--bitmap", "shared\\bitmaps\\rock", "--chunk", "1"}).status, 0);
}

TEST(GameFolder, TheFolderVerbsAnswerEveryMapUnderItsNameAndOneDamagedMapFailsTheRunNotTheOthers) {
  Folder f;
  WriteWholeFile(f.folder / "broken.map", std::string(5000, 'x'));
  // level2's copy of the decal's fields says 16x16: it reads shared.map's 32x32 picture wrong.
  std::string level2 = ReadWholeFile(f.folder / "level2.map");
  const std::int64_t decal = f.built.levels[1].Chunk(1, 1).offset;
  level2[static_cast<std::size_t>(decal + 4)] = 16;
  level2[static_cast<std::size_t>(decal + 6)] = 16;
  WriteWholeFile(f.folder / "level2.map", level2);
  const std::string folder = f.folder.path().string();
  const struct {
    std::vector<std::string> args;
    const char* summary;
  } cases[] = {
      {{"list", folder}, "6 maps: 5 listed, 1 refused."},
      {{"check", folder}, "6 maps: 4 sound, 2 with problems."},
      {{"resign", folder}, "6 maps: 5 signed or right, 1 refused."},
      {{"internalize", folder, "--all", "--dry-run"}, "6 maps: 5 internalized or internal already, 1 refused."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ProgramResult r = Cli(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(c.summary), std::string::npos) << r.out << r.err;
    for (const char* map : {"level1.map:", "level2.map:", "mainmenu.map:", "shared.map:", "single_player_shared.map:"}) {
      EXPECT_NE(r.out.find(map), std::string::npos) << map << "\n" << r.out;
    }
  }
  // The copies of a shared chunk's fields are compared across the folder.
  const ProgramResult check = Cli({"check", folder});
  EXPECT_NE(check.out.find("shared chunk: bitmap levels\\shared\\decal, reflexive number 1 reads the bytes at 0x00001800 of "
                           "shared.map as 16x16 A8R8G8B8 0 mips of 4096 bytes, and shared.map's bitmap levels\\shared\\decal, "
                           "reflexive number 1 holds 32x32 A8R8G8B8 0 mips of 4096 bytes there"),
            std::string::npos)
      << check.out;
  // Nothing was written but signatures: the dry run and the damaged map left as they were.
  EXPECT_EQ(ReadWholeFile(f.folder / "broken.map"), std::string(5000, 'x'));
  // A sound folder is answered with status 0, each map named.
  fs::remove(f.folder / "broken.map");
  WriteWholeFile(f.folder / "level2.map", ReadWholeFile(f.folder / "level1.map"));
  EXPECT_EQ(Cli({"check", f.Map("level1.map"), f.Map("mainmenu.map")}).status, 0);
}

TEST(GameFolder, ListReadersSaysForEveryChunkOfASharedMapTheMapsThatPointAtItsBytes) {
  Folder f;
  const ProgramResult r = Cli({"list", "--readers", f.Map("shared.map"), f.Map("level1.map")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("shared\\bitmaps\\rock    1  raw offset 80000800  size 4096  read by level2.map (bitmap "
                       "shared\\bitmaps\\rock, reflexive number 1)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("levels\\shared\\decal    1  raw offset 80001800  size 4096  read by level1.map (bitmap "
                       "levels\\shared\\decal, reflexive number 1), level2.map (bitmap levels\\shared\\decal, reflexive number 1)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("level1.map is not a shared map (map type 1): no other map reads its bytes."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2 maps: 2 listed."), std::string::npos) << r.out;
  // Elsewhere, the readers are those of --maps-dir.
  TempFolder alone;
  fs::copy_file(f.folder / "mainmenu.map", alone / "mainmenu.map");
  const ProgramResult none = Cli({"list", "--readers", (alone / "mainmenu.map").string()});
  EXPECT_NE(none.out.find("ascension    1  raw offset 40000800  size 16384  read by no map"), std::string::npos) << none.out;
  const ProgramResult there =
      Cli({"list", "--readers", (alone / "mainmenu.map").string(), "--maps-dir", f.folder.path().string(), "--json"});
  EXPECT_NE(there.out.find("\"bitmap\": \"ui\\\\level_previews\\\\ascension\""), std::string::npos) << there.out;
  EXPECT_NE(there.out.find("level2.map\""), std::string::npos) << there.out;
}

TEST(GameFolder, OnThePcSharedMapAndSinglePlayerSharedMapKeepWhatTheLevelsRead) {
  Folder f(true);
  // A flat picture: its zlib stream is shorter than the chunk's, padded with zeros to the raw
  // size every level holds.
  const std::vector<std::uint8_t> flat(32 * 32 * 4, 0x80);
  const std::vector<std::uint8_t> png = EncodePng(flat, 32, 32);
  WriteWholeFile(f.folder / "flat.png", std::string(png.begin(), png.end()));
  const ProgramResult r = Import(f, "shared.map", kDecal, f.folder / "flat.png");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("in place of its old data"), std::string::npos) << r.out;
  for (const char* map : {"shared.map", "level1.map", "level2.map"}) EXPECT_EQ(Extracted(f, map, kDecal), flat) << map;
  EXPECT_EQ(Cli({"check", f.folder.path().string()}).status, 0);
  // Another size is refused there as on the Xbox.
  WritePng(f.folder / "small.png", 16, 16, 1);
  const ProgramResult refused = Import(f, "shared.map", kDecal, f.folder / "small.png");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("shared.map is a shared map, and level1.map"), std::string::npos) << refused.err;
  // The PC's mainmenu.map is no shared map: its chunks are its own, imported as any map's.
  const ProgramResult menu = Cli({"list", "--readers", f.Map("mainmenu.map")});
  EXPECT_NE(menu.out.find("is not a shared map (map type 2)"), std::string::npos) << menu.out;
}
