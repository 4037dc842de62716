// The game's folder end to end: the shared maps opened as maps by every verb, their own chunks
// read from their own bytes, and what the level maps read of them kept by every edit of them.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameFolder.h"
#include "PictureMaker.h"
#include "RunProgram.h"
#include "TempFolder.h"

using namespace sablewren;

namespace fs = std::filesystem;

namespace {

ProgramResult Cli(const std::vector<std::string>& args) { return RunProgram(SABLEWREN_CLI, args); }

constexpr const char* kPreview = "ui\\level_previews\\ascension";
constexpr const char* kDecal = "levels\\shared\\decal";

struct Folder {
  explicit Folder(bool pc = false) : built(BuildGameFolder(pc)) { built.WriteTo(folder.path()); }
  [[nodiscard]] std::string Map(const char* file) const { return (folder / file).string(); }

  TempFolder folder;
  GameFolder built;
};

// The RGBA texels of a PNG file; empty when it is none.
std::vector<std::uint8_t> PngTexels(const fs::path& file) {
  const std::string bytes = ReadWholeFile(file);
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &width, &height, &channels, 4);
  std::vector<std::uint8_t> rgba;
  if (pixels != nullptr) rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(pixels);
  return rgba;
}

// The picture `bitmap` (chunk 1) of `map` extracted as a PNG and decoded.
std::vector<std::uint8_t> Extracted(const Folder& f, const char* map, const char* bitmap) {
  const fs::path png = f.folder / (std::string(map) + ".png");
  fs::remove(png);
  const ProgramResult r = Cli({"extract", f.Map(map), "--bitmap", bitmap, "--output", png.string()});
  EXPECT_EQ(r.status, 0) << map << ": " << r.err;
  return PngTexels(png);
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
