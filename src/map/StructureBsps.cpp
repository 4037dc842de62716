// The scenario's structure BSP blocks.
#include "map/StructureBsps.h"

#include <algorithm>
#include <string>

#include "map/ImageAccess.h"
#include "map/MapFault.h"

namespace sablewren {

std::optional<std::size_t> ScenarioEntry(const ByteImage& mapBytes, const MapLayout& layout, const TagTable& tags) {
  return EntryWithMeta(mapBytes, layout, tags, layout.scenarioDatum, kScenarioClass);
}

namespace {

// An element's two slots: the tag reference it names and its class, and where its block's header
// gives that tag's meta.
struct Slot {
  std::int64_t field;
  const char* tagClass;
  std::int64_t headerField;
};
constexpr Slot kSlots[] = {{ScenarioMeta::kBspTag, "sbsp", BspBlockHeader::kBspMeta},
                           {ScenarioMeta::kLightmapTag, "ltmp", BspBlockHeader::kLightmapMeta}};

// Every element of the scenario's list, those whose block is not in the file (offset 0) too, each
// checked as ReadStructureBsps says.
std::vector<StructureBsp> ReadBspList(const ByteImage& mapBytes, const MapLayout& layout, const TagTable& tags,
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
  std::vector<std::int64_t> namedBy(static_cast<std::size_t>(layout.tagCount), 0);  // the block that names each tag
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
    const std::string where = "the scenario's structure BSP block " + std::to_string(block.number);
    const bool inFile = block.offset != 0;
    if (inFile && (block.offset < MapHeader::kSize || block.offset + block.size > bound)) {
      throw MapDamaged(name + "'s structure BSP block " + std::to_string(block.number) + " (" + std::to_string(block.size) +
                       " bytes at " + HexOffset(block.offset) + ") does not lie inside the map's " + std::to_string(bound) +
                       " bytes past its header");
    }
    for (const Slot& slot : kSlots) {
      const std::uint32_t datum = Load4Value(mapBytes, element + slot.field);
      if (datum == 0xFFFFFFFF) continue;
      const std::size_t k = datum & 0xFFFF;
      if (static_cast<std::int64_t>(k) >= layout.tagCount) {
        throw MapDamaged(where + " names tag " + std::to_string(k) + ", which the tag index of " + std::to_string(layout.tagCount) +
                         " tags does not hold");
      }
      const std::string tag = "tag " + std::to_string(k) + " (" + tags.NameOf(k) + ")";
      if (tags.tagClasses[k] != slot.tagClass) {
        throw MapDamaged(where + " names " + tag + " as its " + slot.tagClass + ", but it is of class " + tags.tagClasses[k]);
      }
      if (namedBy[k] != 0) {
        throw MapDamaged("the scenario's structure BSP blocks " + std::to_string(namedBy[k]) + " and " +
                         std::to_string(block.number) + " both name " + tag + ": each tag's meta belongs to one block");
      }
      namedBy[k] = block.number;
      if (!inFile || tags.tagHasMeta[k]) continue;  // its meta, if any, is read through the index
      const FileOffset end = block.offset + block.size;
      if (block.size < BspBlockHeader::kSize) {
        throw MapDamaged(where + " is " + std::to_string(block.size) + " bytes long, too short for its header");
      }
      const FileOffset at = OffsetOf(MetaAddressAt(mapBytes, block.offset + slot.headerField), block.bias());
      if (at < block.offset + BspBlockHeader::kSize || at >= end) {
        throw MapDamaged("the " + tags.tagClasses[k] + " tag " + tags.NameOf(k) + ": " + where + "'s header gives its meta at " +
                         HexOffset(at) + ", outside the block (" + HexOffset(block.offset) + " to " + HexOffset(end) + ")");
      }
      (slot.headerField == BspBlockHeader::kBspMeta ? block.bspMeta : block.lightmapMeta) = at;
    }
    blocks.push_back(block);
  }
  return blocks;
}

bool IsBspClass(const std::string& tagClass) { return tagClass == "sbsp" || tagClass == "ltmp"; }

}  // namespace

std::vector<StructureBsp> ReadStructureBsps(const ByteImage& mapBytes, const MapLayout& layout, const TagTable& tags,
                                            std::int64_t bound) {
  std::vector<StructureBsp> blocks = ReadBspList(mapBytes, layout, tags, bound);
  std::erase_if(blocks, [](const StructureBsp& block) { return block.offset == 0; });
  return blocks;
}

std::vector<std::size_t> BspEntriesWithoutMeta(const ByteImage& mapBytes, const MapLayout& layout, const TagTable& tags) {
  std::vector<std::size_t> withoutMeta;
  if (!ScenarioEntry(mapBytes, layout, tags)) return withoutMeta;
  std::vector<bool> held(static_cast<std::size_t>(layout.tagCount), false);
  const auto bound = std::min<std::int64_t>(layout.fileSize, static_cast<std::int64_t>(mapBytes.size()));
  for (const StructureBsp& block : ReadStructureBsps(mapBytes, layout, tags, bound)) {
    for (const std::uint32_t datum : {block.bspDatum, block.lightmapDatum}) {
      if (datum != 0xFFFFFFFF) held[datum & 0xFFFF] = true;
    }
  }
  for (std::size_t k = 0; k < held.size(); ++k) {
    if (!held[k] && !tags.tagHasMeta[k] && IsBspClass(tags.tagClasses[k])) withoutMeta.push_back(k);
  }
  return withoutMeta;
}

std::string BspTagsNamed(const TagTable& tags, const std::vector<std::size_t>& entries) {
  std::string text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) text += i + 1 == entries.size() ? " and " : ", ";
    text += "the " + tags.tagClasses[entries[i]] + " tag " + tags.NameOf(entries[i]);
  }
  return text;
}

bool BspMetasUnknown(const ByteImage& mapBytes, const MapLayout& layout, const TagTable& tags) {
  if (ScenarioEntry(mapBytes, layout, tags)) return false;
  for (std::int64_t k = 0; k < layout.tagCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (!tags.tagHasMeta[i] && IsBspClass(tags.tagClasses[i])) return true;
  }
  return false;
}

}  // namespace sablewren
