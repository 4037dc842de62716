// What the maps of a folder read of the shared maps.
#include "commands/SharedReaders.h"

#include <algorithm>
#include <exception>

#include "file/FileReason.h"
#include "file/MapError.h"
#include "map/BitmapChunks.h"
#include "map/MapView.h"
#include "map/TagTable.h"

namespace sablewren {

std::string ChunkRead::Named() const {
  // The path is UTF-8 text, so it goes through the path type to cut off the folder and back to
  // text for the message.
  return PathToUtf8(PathFromUtf8(map).filename()) + " (bitmap " + bitmap + ", reflexive number " + std::to_string(number) + ")";
}

SharedReaders SharedReaders::Of(const std::vector<std::string>& maps, std::optional<MapKind> kind) {
  SharedReaders readers;
  for (const std::string& path : maps) {
    const std::string file = PathToUtf8(PathFromUtf8(path).filename());
    // The try block covers one map at a time, so a damaged file adds its reason to `unread_` and
    // the loop goes on to the next.
    try {
      const OpenedMap map = ReadMapFile(path);
      const MapLayout& layout = map.view.layout;
      if (kind && layout.kind != *kind) {
        readers.unread_.push_back(file + ": it is " + (layout.kind == MapKind::Pc ? "a PC" : "an Xbox") + " map, and the shared map " +
                                  (*kind == MapKind::Pc ? "a PC" : "an Xbox") + " one");
        continue;
      }
      const TagTable& tags = map.view.tags;
      for (const std::size_t k : BitmapEntries(tags, layout.tagCount)) {
        for (const ChunkFields& c : ReadChunkTable(map.file.image(), tags.tagMetaOffsets[k], layout.metaMagic)) {
          // Internal data lies in the map itself, so it is no read of a shared map.
          if (c.rawOffset.internal()) continue;
          Reads& reads = readers.reads_[c.rawOffset.location()];
          reads.chunks.push_back({path, tags.NameOf(k), c.number, c.rawOffset.position(), c.rawSize,
                                  ReadChunkPicture(map.file.image(), c.offset)});
          // At relies on this being the largest size for the location; too small a value would
          // make its search start too late and miss long chunks.
          reads.longest = std::max<std::int64_t>(reads.longest, c.rawSize);
        }
      }
    } catch (const MapError& e) {
      readers.unread_.push_back(file + ": " + e.what());
    }
  }
  // Sorting waits until every map is in, because At searches by position. The sort is stable, so
  // chunks at the same position stay in the order the maps were given.
  for (auto& [location, reads] : readers.reads_) {
    std::stable_sort(reads.chunks.begin(), reads.chunks.end(),
                     [](const ChunkRead& a, const ChunkRead& b) { return a.position < b.position; });
  }
  return readers;
}

std::vector<const ChunkRead*> SharedReaders::At(RawLocation location, std::int64_t position, std::int64_t size) const {
  std::vector<const ChunkRead*> found;
  const auto it = reads_.find(location);
  if (it == reads_.end()) return found;
  const Reads& reads = it->second;
  // A size of 0 counts as one byte, here and for the chunks compared below, so an empty range
  // still finds what covers its first byte.
  const std::int64_t end = position + std::max<std::int64_t>(size, 1);
  // Only a chunk that starts less than the longest size in front can reach the range.
  auto from = std::lower_bound(reads.chunks.begin(), reads.chunks.end(), position - reads.longest,
                               [](const ChunkRead& c, std::int64_t at) { return c.position < at; });
  for (; from != reads.chunks.end() && from->position < end; ++from) {
    // Starting early enough is not enough; the chunk must also end past `position`. With a longest
    // size of 100 and the range [1000, 1050), the scan starts at 900: a chunk at 900 of size 100
    // ends at 1000 and is passed over, one at 950 of size 100 is kept, and one at 1050 stops the
    // scan.
    if (from->position + std::max<std::int64_t>(from->size, 1) > position) found.push_back(&*from);
  }
  // Grouped by the text of the map's path; the stable sort keeps each map's chunks by position.
  std::stable_sort(found.begin(), found.end(), [](const ChunkRead* a, const ChunkRead* b) { return a->map < b->map; });
  return found;
}

const std::vector<ChunkRead>& SharedReaders::All(RawLocation location) const {
  // Static, so that the reference returned for a location without reads stays valid after the
  // call.
  static const std::vector<ChunkRead> none;
  const auto it = reads_.find(location);
  return it == reads_.end() ? none : it->second.chunks;
}

std::string NamesOf(const std::vector<const ChunkRead*>& chunks) {
  if (chunks.empty()) return "no map";
  std::string names;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    // The last name is joined by "and", the earlier ones by commas: "a, b and c".
    if (i > 0) names += i + 1 == chunks.size() ? " and " : ", ";
    names += chunks[i]->Named();
  }
  return names;
}

}  // namespace sablewren
