// The game's folder as the game lays it out: the three shared maps, each a full map with bitmaps
// of its own, and two level maps pointing into each of them, some chunks read by both levels.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "MapBuilder.h"

namespace sablewren {

struct GameFolder {
  // level1.map and level2.map. The shared maps are the first level's (BuiltMap::sharedMaps): each
  // holds its own bitmaps first (tag 0 on), then one bitmap of each name the first level reads.
  std::array<BuiltMap, 2> levels;
  std::array<MapSpec, 2> specs;

  [[nodiscard]] const BuiltMap& Shared(RawHome home) const { return levels[0].SharedMap(home); }
  // Writes both levels and the three shared maps into `folder`.
  void WriteTo(const std::filesystem::path& folder) const;
};

// The bitmaps, by tag index (every chunk a picture MakePicture makes):
// - mainmenu.map: 0 "ui\level_previews\ascension" (64x64 A8R8G8B8), 1 "ui\main_menu\background"
//   (128x128 DXT1, 2 mips), both marked as mainmenu.map's own; then the first level's.
// - shared.map: 0 "shared\bitmaps\rock" (64x64 DXT5); then the first level's.
// - single_player_shared.map: 0 "single_player\bitmaps\sky" (32x32 A8R8G8B8 swizzled); then the
//   first level's.
// - level1.map: 0 "levels\level1\ground" (internal, 16x16 A8R8G8B8); 1 "levels\shared\decal"
//   (chunk 1 in shared.map, 32x32 A8R8G8B8), read by both levels; 2 "levels\level1\glow" (chunk 1
//   in single_player_shared.map, 16x16 DXT3), the first level's alone; 3
//   "ui\level_previews\ascension" (mainmenu.map's own tag 0).
// - level2.map: 0 "levels\level2\water" (internal, 16x16 DXT1); 1 "levels\shared\decal" (the
//   bytes level1's tag 1 reads); 2 "ui\level_previews\ascension" (mainmenu.map's tag 0); 3
//   "shared\bitmaps\rock" (shared.map's own tag 0); 4 "single_player\bitmaps\sky".
// On the PC the same, less the swizzle; mainmenu.map's own chunks there are marked internal.
[[nodiscard]] GameFolder BuildGameFolder(bool pc = false);

}  // namespace sablewren
