// The kinds of Halo 2 map.
#include "map/MapKind.h"

#include <cctype>

#include "file/MapError.h"
#include "map/ImageAccess.h"
#include "map/MapLayout.h"

namespace sablewren {

namespace {

// Tells a PC map from an Xbox one by two header signs and picks the matching field table.
// PcBuildString wants five digits and then a dot, so "11081." passes; KindOf refuses a header
// whose two signs disagree.
bool PcBuildString(const ByteImage& mapBytes) {
  for (int i = 0; i < 5; ++i) {
    if (!std::isdigit(mapBytes[static_cast<std::size_t>(MapHeader::kPcBuild + i)])) return false;
  }
  return mapBytes[static_cast<std::size_t>(MapHeader::kPcBuild + 5)] == '.';
}

}  // namespace

const MapFields& FieldsOf(MapKind kind) { return kind == MapKind::Pc ? kPcFields : kXboxFields; }

MapKind KindOf(const ByteImage& mapBytes) {
  // Has to come before the two sign checks, which read header bytes a shorter image may not have.
  if (static_cast<std::int64_t>(mapBytes.size()) < MapHeader::kSize) return MapKind::Xbox;
  const bool pcSign = Load4Value(mapBytes, MapHeader::kPcSign) == MapHeader::kPcSignValue;
  const bool pcBuild = PcBuildString(mapBytes);
  if (pcSign && pcBuild) return MapKind::Pc;
  if (!pcSign && !pcBuild) return MapKind::Xbox;
  throw MapError(std::string("The map is neither an Xbox nor a PC Halo 2 map this program knows: its header has ") +
                 (pcBuild ? "a PC build string at 0x12C but not 0xFFFFFFFF at 0x24"
                          : "0xFFFFFFFF at 0x24 but no PC build string at 0x12C") +
                 ".");
}

}  // namespace sablewren
