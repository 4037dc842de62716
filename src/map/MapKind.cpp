// The kinds of Halo 2 map.
#include "map/MapKind.h"

#include <cctype>

#include "file/MapError.h"
#include "map/ImageAccess.h"
#include "map/MapLayout.h"

namespace sablewren {

namespace {

bool PcBuildString(const ByteImage& mapBytes) {
  for (int i = 0; i < 5; ++i) {
    if (!std::isdigit(mapBytes[static_cast<std::size_t>(MapHeader::kPcBuild + i)])) return false;
  }
  return mapBytes[static_cast<std::size_t>(MapHeader::kPcBuild + 5)] == '.';
}

}  // namespace

MapKind KindOf(const ByteImage& mapBytes) {
  if (static_cast<std::int64_t>(mapBytes.size()) < MapHeader::kSize) return MapKind::Xbox;
  const bool pcSign = Load4Value(mapBytes, MapHeader::kPcSign) == MapHeader::kPcSignValue;
  return pcSign && PcBuildString(mapBytes) ? MapKind::Pc : MapKind::Xbox;
}

void RequireXboxMap(const ByteImage& mapBytes) {
  if (KindOf(mapBytes) == MapKind::Pc) {
    throw MapError("The map is a Halo 2 for Windows Vista (PC) map, which this version does not edit.");
  }
}

}  // namespace sablewren
