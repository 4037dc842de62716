// The kinds of Halo 2 map, the Xbox's and Halo 2 for Windows Vista's (PC), and the one table of
// what differs between them: where the header keeps its fields (from the build string on, a PC
// map's stand 12 bytes later), how the index and the metas are addressed, how a bitmap's raw data
// is stored. A map is told to be one kind or the other by its build string, before anything else
// of it is read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "file/ByteImage.h"

namespace sablewren {

enum class MapKind { Xbox, Pc };

// A table a header names by its offset and size fields, which only its owner may write.
struct HeaderTable {
  std::int64_t offsetField = 0;  // 0: the kind's header names no such table
  std::int64_t sizeField = 0;
  const char* name = "";
  bool languages = false;  // it holds the globals' nine language entries where a map has no globals tag
};

struct MapFields {
  MapKind kind;
  const char* name;  // "Xbox", "PC"
  // Header fields.
  std::int64_t mapType;  // 0 campaign, 1 multiplayer, 2 main menu, 3 shared, 4 single-player shared
  std::int64_t mapName;  // 33 bytes
  std::int64_t namesCount, namesOffset, namesSize, namesIndex;
  std::int64_t signature;  // the XOR of the words from 2048 to the file size
  std::int64_t lowDetailOffset, lowDetailSize;
  std::int64_t stringIdsOffset, stringIdCount, stringTableSize, stringIndexOffset, stringTableOffset;
  // The meta address base (PC; 0: none): a meta's file offset is its address minus (this field's
  // value minus the index offset). An Xbox map's bias comes from its first tag's meta.
  std::int64_t metaBase;
  std::array<HeaderTable, 2> ownTables;  // tables only this kind's header names
  // The index header's first and third fields are offsets from the index's start, not addresses.
  bool indexHoldsOffsets;
  // Each tag's name is read through the name index (one 32-bit offset a tag), not one after another.
  bool namesThroughIndex;
  // A bitmap's raw data is a zlib stream (its raw size the stream's length).
  bool compressedBitmaps;
  // A bitmap chunk's flag 0x8 says its uncompressed data is stored swizzled.
  bool swizzles;
  // The cube map's faces as stored: stored face k is the Xbox's face cubeFaces[k] (right, left,
  // back, front, top, bottom).
  std::array<int, 6> cubeFaces;
  // A chunk's level-of-detail pointers past the first (from +32, their sizes from +56) that
  // moving or replacing its data clears.
  int levelCopies;
};

inline constexpr MapFields kXboxFields{
    MapKind::Xbox, "Xbox", 0x140, 0x198, 0x2C0, 0x2C4, 0x2C8, 0x2CC, 0x2D0, 0x158, 0x15C, 0x160, 0x164, 0x168, 0x16C, 0x170,
    0, {}, false, false, false, true, {0, 1, 2, 3, 4, 5}, 2};

inline constexpr MapFields kPcFields{
    MapKind::Pc, "PC", 0x14C, 0x1A4, 0x2CC, 0x2D0, 0x2D4, 0x2D8, 0x2F0, 0x164, 0x168, 0x16C, 0x170, 0x174, 0x178, 0x17C,
    0x20, {HeaderTable{0x2DC, 0x2E0, "the locale globals", true}, HeaderTable{0x2E8, 0x2EC, "the raw table"}},
    true, true, true, false, {0, 2, 1, 3, 4, 5}, 5};

[[nodiscard]] const MapFields& FieldsOf(MapKind kind);

// The kind the header's build string says: a PC build string at 0x12C (five digits and a dot, as
// every PC build's "11081.07.04.30.0934.main") makes a PC map, any other header an Xbox map (its
// build string stands at 0x120). Every source tells the kind by it; a header too short to hold it
// is an Xbox one (a later check refuses it).
[[nodiscard]] MapKind KindOf(const ByteImage& mapBytes);

// What the header's other signs of its kind say against the build string, one line each: the word
// at 0x24 (0xFFFFFFFF on the PC and 0 on the Xbox, by one source) and the signature word at 0x2F0
// (non-zero on the PC, by one source). Empty where they agree. They are never a reason to refuse a
// map: where the one source is wrong about some build, its maps are still read by their build string.
[[nodiscard]] std::vector<std::string> KindSignsAgainst(const ByteImage& mapBytes);

}  // namespace sablewren
