// What other maps read of a shared map (mainmenu.map, shared.map, single_player_shared.map) is
// kept by an edit of it: every map that points at one of its chunks holds its own copy of the
// chunk's layout (format, size, depth, mipmaps, raw size), so new data for a chunk whose data is
// the shared map's own keeps that layout and is written only over the old data, where the readers
// look; and a refusal names the maps of the folder that point at the chunk's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/SharedReaders.h"
#include "map/MapState.h"
#include "pictures/ChunkPicture.h"
#include "pictures/PictureImport.h"

namespace sablewren {

class SharedChunkRule {
 public:
  // The rule of the map `state` holds, its readers looked for among the maps of `mapsFolder` (empty:
  // the map's own folder); none for a map that is no shared map.
  [[nodiscard]] static std::optional<SharedChunkRule> For(const MapState& state, const std::string& mapsFolder);

  // Why the layout of the chunk whose own data is [position, position + size) is kept: "mainmenu.map
  // is a shared map, and level1.map (bitmap X, reflexive number 1) points at this chunk's bytes
  // with its own copy of the chunk's layout, which another would break". The folder's maps are read
  // the first time it is asked.
  [[nodiscard]] std::string WhyKept(std::int64_t position, std::int64_t size);

  // `asked` for a chunk whose picture is `held` and whose layout is kept (`why`): its format and
  // levels the chunk's, a picture of another size resized to it only with --resize. MapError
  // naming `shown` where --format or --mipmaps asks for another format or count of levels.
  [[nodiscard]] static ImportOptions Keeping(const ImportOptions& asked, const ChunkPicture& held, const std::string& why,
                                             const std::string& shown);

  // The refusal of new data that cannot go over the chunk's own data: `whyNot` says why not.
  [[nodiscard]] static std::string NotInPlace(const std::string& whyNot, const std::string& why);

 private:
  SharedChunkRule(std::string file, std::string folder, RawLocation location, MapKind kind)
      : file_(std::move(file)), folder_(std::move(folder)), location_(location), kind_(kind) {}

  std::string file_;    // "mainmenu.map"
  std::string folder_;  // where its readers are looked for
  RawLocation location_;
  MapKind kind_;
  std::optional<SharedReaders> readers_;
};

}  // namespace sablewren
