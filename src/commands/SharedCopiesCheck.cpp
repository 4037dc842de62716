// The check of several maps together: the copies of a shared map's chunk fields.
#include "commands/SharedCopiesCheck.h"

#include <map>
#include <optional>

#include "commands/SharedReaders.h"
#include "file/FileReason.h"
#include "file/MapError.h"
#include "map/BitmapChunks.h"
#include "map/MapFault.h"
#include "map/MapView.h"
#include "map/SharedMap.h"
#include "map/TagTable.h"
#include "pictures/ChunkPicture.h"

namespace sablewren {

namespace {

// What a chunk's picture and raw size say of the bytes it points at.
struct Layout {
  ChunkPicture picture;
  std::int64_t size = 0;
  std::string who;  // "shared.map's bitmap X, reflexive number 1"

  [[nodiscard]] bool Same(const ChunkPicture& p, std::int64_t s) const {
    return p.width == picture.width && p.height == picture.height && p.depth == picture.depth && p.type == picture.type &&
           p.format == picture.format && p.mipmaps == picture.mipmaps && s == size;
  }
  [[nodiscard]] std::string Text() const { return DescribePicture(picture) + " of " + std::to_string(size) + " bytes"; }
};

// The chunks of the shared map at `path` whose data is its own, by position; none where it cannot
// be read as a map.
std::map<std::int64_t, Layout> OwnChunks(const std::string& path, const std::string& name) {
  std::map<std::int64_t, Layout> own;
  try {
    const OpenedMap map = ReadMapFile(path);
    const TagTable& tags = map.view.tags;
    for (const std::size_t k : BitmapEntries(tags, map.view.layout.tagCount)) {
      for (const ChunkFields& c : ReadChunkTable(map.file.image(), tags.tagMetaOffsets[k], map.view.layout.metaMagic)) {
        if (!c.rawOffset.internal()) continue;
        own.emplace(c.rawOffset.position(), Layout{ReadChunkPicture(map.file.image(), c.offset), c.rawSize,
                                                   name + "'s bitmap " + tags.NameOf(k) + ", reflexive number " +
                                                       std::to_string(c.number)});
      }
    }
  } catch (const MapError&) {
    // Missing or damaged: each map's own check says so.
  }
  return own;
}

}  // namespace

std::vector<std::pair<std::string, Finding>> CheckSharedCopies(const std::vector<std::string>& maps,
                                                              const std::string& sharedFolder) {
  // The maps by the folder their shared maps are looked for in.
  std::map<std::string, std::vector<std::string>> byFolder;
  for (const std::string& map : maps) byFolder[SharedMapFolder(map, sharedFolder)].push_back(map);
  std::vector<std::pair<std::string, Finding>> findings;
  for (const auto& [folder, group] : byFolder) {
    const SharedReaders readers = SharedReaders::Of(group, std::nullopt);
    for (const RawLocation location : {RawLocation::MainMenu, RawLocation::Shared, RawLocation::SinglePlayerShared}) {
      const std::vector<ChunkRead>& reads = readers.All(location);
      if (reads.empty()) continue;
      const std::string name = SharedMapName(location);
      std::map<std::int64_t, Layout> there = OwnChunks(SharedMapPath(folder, name), name);
      for (const ChunkRead& read : reads) {
        const auto [at, first] =
            there.emplace(read.position, Layout{read.picture, read.size, read.Named()});  // the first reader's, where the shared map has none
        if (first || at->second.Same(read.picture, read.size)) continue;
        findings.push_back(
            {read.map,
             {"shared chunk", "bitmap " + read.bitmap + ", reflexive number " + std::to_string(read.number) +
                                  " reads the bytes at " + HexOffset(read.position) + " of " + name + " as " +
                                  Layout{read.picture, read.size, ""}.Text() + ", and " + at->second.who + " holds " +
                                  at->second.Text() + " there: one of them reads the picture wrong"}});
      }
    }
  }
  return findings;
}

}  // namespace sablewren
