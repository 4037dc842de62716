// The scenario's structure BSP blocks.
#include "map/StructureBsps.h"

#include <string>

#include "map/ImageAccess.h"
#include "map/MapFault.h"

namespace sablewren {

std::optional<std::size_t> ScenarioEntry(const ByteImage& mapBytes, const MapLayout& layout, const TagTable& tags) {
  return EntryWithMeta(mapBytes, layout, tags, layout.scenarioDatum, kScenarioClass);
}

std::vector<StructureBsp> ReadStructureBsps(const ByteImage& mapBytes, const MapLayout& layout, const TagTable& tags,
                                            std::int64_t bound) {
  std::vector<StructureBsp> blocks;
  const auto scenario = ScenarioEntry(mapBytes, layout, tags);
  if (!scenario) return blocks;
  const FileOffset meta = tags.tagMetaOffsets[*scenario];
  const std::int64_t metaEnd = meta + tags.tagMetaSizes[*scenario];
  const std::string name = "the scenario " + tags.NameOf(*scenario);
  if (meta + ScenarioMeta::kStructureBsps + 8 > metaEnd) {
    throw MapDamaged(name + " has a meta of " + std::to_string(metaEnd - meta) +
                     " bytes, too short to hold its list of structure BSPs at +0x210");
  }
  const std::int64_t count = Load4Value(mapBytes, meta + ScenarioMeta::kStructureBsps);
  if (count == 0) return blocks;
  const FileOffset list = OffsetOf(MetaAddressAt(mapBytes, meta + ScenarioMeta::kStructureBsps + 4), layout.metaMagic);
  if (list < meta || list + count * ScenarioMeta::kBspElementSize > metaEnd) {
    throw MapDamaged(name + "'s list of " + std::to_string(count) + " structure BSPs (at " + HexOffset(list) +
                     ") does not lie inside its meta (" + HexOffset(meta) + " to " + HexOffset(metaEnd) + ")");
  }
  for (std::int64_t n = 0; n < count; ++n) {
    const FileOffset element = list + n * ScenarioMeta::kBspElementSize;
    StructureBsp block;
    block.number = n + 1;
    block.offset = Load4Value(mapBytes, element + ScenarioMeta::kBspOffset);
    block.size = Load4Value(mapBytes, element + ScenarioMeta::kBspSize);
    block.address = MetaAddressAt(mapBytes, element + ScenarioMeta::kBspAddress);
    block.element = element;
    block.bspDatum = Load4Value(mapBytes, element + ScenarioMeta::kBspTag);
    block.lightmapDatum = Load4Value(mapBytes, element + ScenarioMeta::kLightmapTag);
    if (block.offset == 0) continue;
    if (block.offset < MapHeader::kSize || block.offset + block.size > bound) {
      throw MapDamaged(name + "'s structure BSP block " + std::to_string(block.number) + " (" + std::to_string(block.size) +
                       " bytes at " + HexOffset(block.offset) + ") does not lie inside the map's " + std::to_string(bound) +
                       " bytes past its header");
    }
    blocks.push_back(block);
  }
  return blocks;
}

bool BspMetasUnknown(const ByteImage& mapBytes, const MapLayout& layout, const TagTable& tags) {
  if (ScenarioEntry(mapBytes, layout, tags)) return false;
  for (std::int64_t k = 0; k < layout.tagCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (!tags.tagHasMeta[i] && (tags.tagClasses[i] == "sbsp" || tags.tagClasses[i] == "ltmp")) return true;
  }
  return false;
}

}  // namespace sablewren
