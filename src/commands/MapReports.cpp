// The commands that read a map and report on it.
#include "commands/MapReports.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "file/FileReason.h"
#include "map/MapFile.h"
#include "map/MapView.h"
#include "map/StructureBsps.h"
#include "map/TagTable.h"

namespace sablewren {

MapListing ListMap(const std::string& path) {
  const OpenedMap map = ReadMapFile(path);
  const TagTable& tags = map.view.tags;
  const std::vector<bool> reached = ReachedByName(tags);
  MapListing listing{map.view.layout, {}};
  for (const std::size_t i : BitmapEntries(tags, map.view.layout.tagCount)) {
    std::vector<ListedChunk> chunks;
    for (const ChunkFields& c : ReadChunkTable(map.file.image(), tags.tagMetaOffsets[i], map.view.layout.metaMagic)) {
      chunks.push_back({c, ReadChunkPicture(map.file.image(), c.offset)});
    }
    listing.bitmaps.push_back({tags.NameOf(i), tags.tagMetaOffsets[i], std::move(chunks), reached[i]});
  }
  return listing;
}

RawListing ListRaw(const std::string& path) {
  OpenedMap map = ReadMapFile(path);
  RawListing listing;
  listing.references = ReadRawReferences(map.file.image(), map.view.layout, map.view.tags, RawClassSet().set());
  listing.bspsWithoutMeta = BspEntriesWithoutMeta(map.file.image(), map.view.layout, map.view.tags);
  listing.layout = std::move(map.view.layout);
  listing.tags = std::move(map.view.tags);
  listing.shared = SharedUses(listing.references);
  listing.standsAloneButSounds = listing.bspsWithoutMeta.empty() &&
                                 std::all_of(listing.shared.begin(), listing.shared.end(), [](const SharedUse& u) { return u.blocks == 0; });
  listing.standsAlone = listing.standsAloneButSounds &&
                        std::all_of(listing.shared.begin(), listing.shared.end(), [](const SharedUse& u) { return u.soundChunks == 0; });
  return listing;
}

std::string BspsWithoutMetaStanding(const std::string& mapName, const TagTable& tags, const std::vector<std::size_t>& withoutMeta) {
  return mapName + " does not stand alone: where the raw references of " + BspTagsNamed(tags, withoutMeta) + " lie is not known (" +
         "no structure BSP block in the map holds " + (withoutMeta.size() == 1 ? "its meta" : "their metas") + ").";
}

std::vector<Finding> CheckMapFile(const std::string& path, const std::string& sharedFolder, std::optional<std::uint32_t> signature) {
  const MapFile map = MapFile::Open(path);
  const std::filesystem::path folder = PathFromUtf8(sharedFolder);
  return CheckMap(map.image(), [&](const std::string& name) -> std::optional<std::int64_t> {
    std::error_code ec;
    const std::filesystem::path file = folder / name;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return static_cast<std::int64_t>(std::filesystem::file_size(file, ec));
  }, signature);
}

}  // namespace sablewren
