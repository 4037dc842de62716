// Which maps read a shared map's chunks.
#include "commands/ReadersReport.h"


#include "map/BitmapChunks.h"
#include "map/MapView.h"
#include "map/TagTable.h"

namespace sablewren {

ReadersListing ListReaders(const std::string& path, const std::function<const SharedReaders&(const MapLayout&)>& readersOf) {
  const OpenedMap map = ReadMapFile(path);
  ReadersListing listing;
  listing.layout = map.view.layout;
  const MapLayout& layout = listing.layout;
  // A map that is not shared returns with its layout alone, before `readersOf` is called.
  if (!layout.shared()) return listing;
  const SharedReaders& readers = readersOf(layout);
  const std::vector<ChunkRead>& all = readers.All(layout.self);
  // One flag for each entry of `all`, at the same index.
  std::vector<bool> covered(all.size(), false);
  const TagTable& tags = map.view.tags;
  for (const std::size_t k : BitmapEntries(tags, layout.tagCount)) {
    for (const ChunkFields& c : ReadChunkTable(map.file.image(), tags.tagMetaOffsets[k], layout.metaMagic)) {
      if (!c.rawOffset.internal()) continue;  // it reads another shared map: none of its bytes
      ReadOwnChunk own{tags.NameOf(k), c.number, c.rawOffset, c.rawSize, readers.At(layout.self, c.rawOffset.position(), c.rawSize)};
      // The subtraction gives an index only because At returns pointers into the very vector that
      // All returned. A read spanning two chunks is listed under both and flagged twice, which
      // does no harm.
      for (const ChunkRead* read : own.readers) covered[static_cast<std::size_t>(read - all.data())] = true;
      listing.chunks.push_back(std::move(own));
    }
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    // The listing keeps pointers, not copies, so the readers must outlive it.
    if (!covered[i]) listing.elsewhere.push_back(&all[i]);
  }
  return listing;
}

}  // namespace sablewren
