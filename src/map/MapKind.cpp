// The kinds of Halo 2 map.
#include "map/MapKind.h"

#include <cctype>

#include "map/ImageAccess.h"
#include "map/MapFault.h"
#include "map/MapLayout.h"

namespace sablewren {

namespace {

// Wants five digits and then a dot: "12345." passes, "1234.5" fails at the fifth character. It
// does not check the length itself, so callers must first make sure that the whole header is
// there.
bool PcBuildString(const ByteImage& mapBytes) {
  for (int i = 0; i < 5; ++i) {
    if (!std::isdigit(mapBytes[static_cast<std::size_t>(MapHeader::kPcBuild + i)])) return false;
  }
  return mapBytes[static_cast<std::size_t>(MapHeader::kPcBuild + 5)] == '.';
}

}  // namespace

const MapFields& FieldsOf(MapKind kind) { return kind == MapKind::Pc ? kPcFields : kXboxFields; }

MapKind KindOf(const ByteImage& mapBytes) {
  // A file too short for a header counts as Xbox without a byte being read, so asking for the kind
  // needs no earlier length check.
  if (static_cast<std::int64_t>(mapBytes.size()) < MapHeader::kSize) return MapKind::Xbox;
  return PcBuildString(mapBytes) ? MapKind::Pc : MapKind::Xbox;
}

std::vector<std::string> KindSignsAgainst(const ByteImage& mapBytes) {
  std::vector<std::string> against;
  if (static_cast<std::int64_t>(mapBytes.size()) < MapHeader::kSize) return against;
  const bool pc = KindOf(mapBytes) == MapKind::Pc;
  const std::string told = pc ? "its PC build string at 0x12C makes it a PC map"
                              : "it has no PC build string at 0x12C, so it is read as an Xbox map";
  const std::uint32_t sign = Load4Value(mapBytes, MapHeader::kPcSign);
  // True when the two signs disagree, in either direction: a PC build string without the value, or
  // the value without a PC build string. The word at 0x2F0 is tested likewise below, so a map can
  // get both findings.
  if (pc != (sign == MapHeader::kPcSignValue)) {
    against.push_back(told + ", but its word at 0x24 is " + HexOffset(sign) +
                      (pc ? ", not the 0xFFFFFFFF that one source gives PC maps" : ", which one source gives PC maps"));
  }
  const std::uint32_t word = Load4Value(mapBytes, MapHeader::kPcSignatureWord);
  if (pc != (word != 0)) {
    against.push_back(told + ", but its word at 0x2F0 is " + HexOffset(word) +
                      (pc ? ", where one source takes a non-zero word (the signature) for the sign of a PC map"
                          : ", which one source takes for the sign of a PC map"));
  }
  return against;
}

}  // namespace sablewren
