// The game's folder: three full shared maps and two level maps pointing into them.
#include "GameFolder.h"

namespace sablewren {

namespace {

enum : std::uint16_t { A8R8G8B8 = 11, DXT1 = 14, DXT3 = 15, DXT5 = 16 };

// A chunk of a level that points at the bytes `there` (of a shared map), with its own copy of the
// chunk's fields, as every map that reads a shared map's picture holds one.
ChunkSpec PointingAt(RawHome home, const BuiltChunk& there, const PictureSpec& picture) {
  ChunkSpec chunk = Chunk(home, picture);
  chunk.rawOffset = (static_cast<std::uint32_t>(home) << 30) | static_cast<std::uint32_t>(there.position);
  chunk.bytesOfAnother = true;
  return chunk;
}

}  // namespace

void GameFolder::WriteTo(const std::filesystem::path& folder) const {
  (void)levels[0].WriteTo(folder, "level1.map");
  (void)levels[1].WriteTo(folder, "level2.map");  // it has no shared maps of its own: it reads the first's
}

GameFolder BuildGameFolder(bool pc) {
  const bool swizzled = !pc;
  const PictureSpec preview = MakePicture(A8R8G8B8, 64, 64);
  const PictureSpec background = MakePicture(DXT1, 128, 128, 2);
  const PictureSpec rock = MakePicture(DXT5, 64, 64);
  const PictureSpec sky = MakePicture(A8R8G8B8, 32, 32, 0, swizzled);
  const PictureSpec decal = MakePicture(A8R8G8B8, 32, 32);

  GameFolder folder;
  MapSpec& first = folder.specs[0];
  first.mapName = "level1";
  first.pc = pc;
  const std::size_t mainMenu = static_cast<std::size_t>(RawHome::MainMenu);
  first.sharedTags[mainMenu] = {Bitmap("ui\\level_previews\\ascension", {Chunk(RawHome::MainMenu, preview)}),
                                Bitmap("ui\\main_menu\\background", {Chunk(RawHome::MainMenu, background)})};
  first.sharedTags[static_cast<std::size_t>(RawHome::Shared)] = {
      Bitmap("shared\\bitmaps\\rock", {Chunk(RawHome::Shared, rock)})};
  first.sharedTags[static_cast<std::size_t>(RawHome::SinglePlayerShared)] = {
      Bitmap("single_player\\bitmaps\\sky", {Chunk(RawHome::SinglePlayerShared, sky)})};
  first.tags = {Bitmap("levels\\level1\\ground", {Chunk(RawHome::Internal, MakePicture(A8R8G8B8, 16, 16))}),
                Bitmap("levels\\shared\\decal", {Chunk(RawHome::Shared, decal)}),
                Bitmap("levels\\level1\\glow", {Chunk(RawHome::SinglePlayerShared, MakePicture(DXT3, 16, 16))})};
  // The first level reads mainmenu.map's own preview: placed once the shared maps are built.
  folder.levels[0] = BuildMap(first);
  // A copy: the level is built again below, and its shared maps with it.
  const BuiltChunk previewThere = folder.Shared(RawHome::MainMenu).Chunk(0, 1);
  first.tags.push_back(Bitmap("ui\\level_previews\\ascension", {PointingAt(RawHome::MainMenu, previewThere, preview)}));
  folder.levels[0] = BuildMap(first);

  MapSpec& second = folder.specs[1];
  second.mapName = "level2";
  second.pc = pc;
  second.seed = 2;
  second.makeSharedMaps = false;
  const BuiltMap& level1 = folder.levels[0];
  second.tags = {
      Bitmap("levels\\level2\\water", {Chunk(RawHome::Internal, MakePicture(DXT1, 16, 16))}),
      Bitmap("levels\\shared\\decal", {PointingAt(RawHome::Shared, level1.Chunk(1, 1), decal)}),
      Bitmap("ui\\level_previews\\ascension", {PointingAt(RawHome::MainMenu, previewThere, preview)}),
      Bitmap("shared\\bitmaps\\rock", {PointingAt(RawHome::Shared, folder.Shared(RawHome::Shared).Chunk(0, 1), rock)}),
      Bitmap("single_player\\bitmaps\\sky",
             {PointingAt(RawHome::SinglePlayerShared, folder.Shared(RawHome::SinglePlayerShared).Chunk(0, 1), sky)}),
  };
  folder.levels[1] = BuildMap(second);
  return folder;
}

}  // namespace sablewren
