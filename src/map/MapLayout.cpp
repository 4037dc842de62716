// Header and index values of a map image.
#include "map/MapLayout.h"

#include <algorithm>

#include "map/ImageAccess.h"
#include "text/Latin1.h"

namespace sablewren {

// Turns the start of a map image into a MapLayout of offsets, counts and address biases. The build
// string picks the kind, the kind picks the header fields, and the index header gives the rest.
// The extent of the tag index that these values imply is checked last, before the layout is
// returned.
MetaAddress MetaAddressAt(const ByteImage& mapBytes, FileOffset offset) { return {Load4Value(mapBytes, offset)}; }

MapLayout ReadMapLayout(const ByteImage& mapBytes) {
  auto V = [&](FileOffset offset) -> std::int64_t { return Load4Value(mapBytes, offset); };
  MapLayout m;
  m.kind = KindOf(mapBytes);
  // The kind has to be set before this call: fields() picks its table by it, and a fresh layout
  // says Xbox.
  const MapFields& fields = m.fields();
  RequireInside(mapBytes, fields.mapName, MapHeader::kMapNameLength, "the map name in the header");
  for (std::int64_t i = 0; i < MapHeader::kMapNameLength; ++i) {
    const std::uint8_t byte = mapBytes[static_cast<std::size_t>(fields.mapName + i)];
    if (byte != 0) AppendLatin1(m.mapName, byte);  // a zero byte is skipped, it does not end the name
  }
  m.fileSize = V(MapHeader::kFileSize);
  m.indexOffset = V(MapHeader::kIndexOffset);
  if (fields.indexHoldsOffsets) {
    m.tagIndexStart = m.indexOffset + V(m.indexOffset + MapIndex::kTagIndexAddress);
    m.metaMagic = V(fields.metaBase) - m.indexOffset;
    m.classCount = V(m.indexOffset + MapIndex::kClassCount);
  } else {
    // The base address stands for the byte behind the 32-byte index header. With the index at
    // 0x1000 and a base of 0x80061020, the bias is 0x80061020 - 0x1020 = 0x80060000.
    m.indexMagic = V(m.indexOffset + MapIndex::kBaseAddress) - (m.indexOffset + MapIndex::kHeaderSize);
    // The inner read finds the first tag entry through indexMagic, so that must be set already.
    // The entry's meta address less the file offset where that meta begins is the bias.
    m.metaMagic = V(V(m.indexOffset + MapIndex::kTagIndexAddress) - m.indexMagic + MapIndex::kEntryMetaAddress) -
                  (V(MapHeader::kIndexSize) + m.indexOffset);
    m.classCount = V(m.indexOffset + MapIndex::kClassCount);
    m.tagIndexStart = m.classCount * MapIndex::kClassEntrySize + (m.indexOffset + MapIndex::kHeaderSize);
  }
  m.tagCount = V(m.indexOffset + MapIndex::kTagCount);
  m.tagIndexEnd = m.tagCount * MapIndex::kTagEntrySize + m.tagIndexStart;
  m.namesOffset = V(fields.namesOffset);
  m.scenarioDatum = Load4Value(mapBytes, m.indexOffset + MapIndex::kScenarioDatum);
  m.globalsDatum = Load4Value(mapBytes, m.indexOffset + MapIndex::kGlobalsDatum);
  m.mapType = Load4Value(mapBytes, fields.mapType);
  m.self = SharedLocationOf(m.kind, m.mapType);

  // At least the 32 header bytes are required, even where a PC map's stored offset puts the tag
  // index nearer than that.
  RequireInside(mapBytes, m.indexOffset, std::max<std::int64_t>(m.tagIndexStart - m.indexOffset, MapIndex::kHeaderSize),
                "the index header with its " + std::to_string(m.classCount) + " tag classes");
  // The entry behind the last one is read too, as entry tagCount.
  RequireInside(mapBytes, m.tagIndexStart, m.tagIndexEnd + MapIndex::kTagEntrySize - m.tagIndexStart,
                "the tag index of " + std::to_string(m.tagCount) + " tags");
  return m;
}

RawLocation SelfLocation(const ByteImage& mapBytes) {
  // An image too short for a header counts as Internal, so the map type is not read from it.
  if (static_cast<std::int64_t>(mapBytes.size()) < MapHeader::kSize) return RawLocation::Internal;
  const MapKind kind = KindOf(mapBytes);
  return SharedLocationOf(kind, Load4Value(mapBytes, FieldsOf(kind).mapType));
}

}  // namespace sablewren
