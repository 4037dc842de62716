// The scenario's structure BSP blocks, which hold the metas of the map's sbsp and ltmp tags whose
// index entries hold none: where each block lies in the file and the address its metas are read
// at. The scenario is found through the index header's scenario datum index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "file/ByteImage.h"
#include "map/MapLayout.h"
#include "map/TagTable.h"

namespace sablewren {

inline constexpr const char* kScenarioClass = "scnr";

namespace ScenarioMeta {
inline constexpr std::int64_t kStructureBsps = 0x210;  // the block's count, then its address
inline constexpr std::int64_t kBspElementSize = 0x44;
inline constexpr std::int64_t kBspOffset = 0;  // a file offset; 0: the block is not in the file
inline constexpr std::int64_t kBspSize = 4;
inline constexpr std::int64_t kBspAddress = 8;  // of the block's first byte, for its metas' addresses
inline constexpr std::int64_t kBspTag = 0x14;       // the sbsp tag's datum index (its class at +0x10)
inline constexpr std::int64_t kLightmapTag = 0x1C;  // the ltmp tag's datum index (its class at +0x18); 0xFFFFFFFF: none
}  // namespace ScenarioMeta

// A structure BSP block begins with its size, then the addresses of the sbsp's meta and the ltmp's.
namespace BspBlockHeader {
inline constexpr std::int64_t kBspMeta = 4;
inline constexpr std::int64_t kLightmapMeta = 8;
inline constexpr std::int64_t kSize = 16;
}  // namespace BspBlockHeader

struct StructureBsp {
  std::int64_t number = 0;  // from 1, in the scenario's order
  FileOffset offset = 0;
  std::int64_t size = 0;
  MetaAddress address;
  FileOffset element = 0;  // the scenario's element that lists it
  std::uint32_t bspDatum = 0xFFFFFFFF;
  std::uint32_t lightmapDatum = 0xFFFFFFFF;
  // The metas of the tags it names that hold none of their own, where its header puts them inside
  // it (file offsets); -1: it names no such tag.
  FileOffset bspMeta = -1;
  FileOffset lightmapMeta = -1;

  // What an address inside the block is less its file offset.
  [[nodiscard]] std::int64_t bias() const { return std::int64_t{address.value} - offset; }
};

// The scenario's entry; nullopt when the index names none, or names no scnr tag with a meta.
[[nodiscard]] std::optional<std::size_t> ScenarioEntry(const ByteImage& mapBytes, const MapLayout& layout,
                                                       const TagTable& tags);

// Every block the scenario lists that is in the file; none without a scenario. MapDamaged when the
// scenario's list does not lie inside its meta, a block does not lie inside the map's first `bound`
// bytes (past its header), an element's slot names a tag the index does not hold or one of
// another class than the slot's (sbsp, ltmp), two slots name one tag, or a block's header puts the
// meta of a tag its element names (one without a meta of its own) outside the block.
[[nodiscard]] std::vector<StructureBsp> ReadStructureBsps(const ByteImage& mapBytes, const MapLayout& layout,
                                                          const TagTable& tags, std::int64_t bound);

// Whether the map has sbsp or ltmp entries without a meta while no scenario can be read that would
// hold theirs: then where their metas lie is not known.
[[nodiscard]] bool BspMetasUnknown(const ByteImage& mapBytes, const MapLayout& layout, const TagTable& tags);

// The sbsp and ltmp entries without a meta of their own whose meta no structure BSP block in the
// map holds: no slot of the scenario's list names them, or only one of a block that is not in the
// file (the map has a scenario; BspMetasUnknown says the rest). Where their metas, and so their
// raw references, lie is not known. MapDamaged as ReadStructureBsps.
[[nodiscard]] std::vector<std::size_t> BspEntriesWithoutMeta(const ByteImage& mapBytes, const MapLayout& layout,
                                                         const TagTable& tags);

// "the sbsp tag scenarios\a\a and the ltmp tag scenarios\a\a_lightmap", in messages.
[[nodiscard]] std::string BspTagsNamed(const TagTable& tags, const std::vector<std::size_t>& entries);

}  // namespace sablewren
