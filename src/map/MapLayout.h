// Where a map keeps every field the program reads or writes: the header, the index, the tag index
// entries, a bitmap's meta and its data chunks, in this one place; the one conversion of an
// address stored in the map into a file offset; and the header and index values of a map image.
#pragma once

#include <cstdint>
#include <string>

#include "file/ByteImage.h"
#include "map/MapKind.h"
#include "map/RawOffset.h"

namespace sablewren {

// An index into a map image: the offset of that byte in the file.
using FileOffset = std::int64_t;

namespace MapHeader {
// The fields both kinds keep in one place; the others are the kind's (MapFields).
inline constexpr FileOffset kMagic = 0;    // "head", stored last letter first
inline constexpr FileOffset kVersion = 4;  // 8 for Halo 2, on the Xbox and the PC alike
inline constexpr FileOffset kFileSize = 8;
inline constexpr FileOffset kIndexOffset = 16;
inline constexpr FileOffset kIndexSize = 20;  // the first tag's meta begins this far after the index (Xbox)
inline constexpr FileOffset kPcBuild = 0x12C;  // the PC's build string, which tells the kind; the Xbox's stands at 0x120
// Signs of the kind that only corroborate the build string (one source each): 0 on the Xbox and
// kPcSignValue on the PC at kPcSign; a PC map's signature, non-zero, at kPcSignatureWord.
inline constexpr FileOffset kPcSign = 0x24;
inline constexpr std::uint32_t kPcSignValue = 0xFFFFFFFF;
inline constexpr FileOffset kPcSignatureWord = 0x2F0;
inline constexpr std::int64_t kMapNameLength = 33;
inline constexpr std::int64_t kStringIdBytes = 0x80;  // one string id's block
inline constexpr FileOffset kFootMagic = 2044;  // "foot", stored last letter first
inline constexpr std::int64_t kSize = 2048;     // the signature covers the words from here on
inline constexpr std::uint32_t kHaloVersion = 8;
}  // namespace MapHeader

namespace MapIndex {
inline constexpr std::int64_t kBaseAddress = 0;  // the address of file offset indexOffset + 32 (PC: an offset)
inline constexpr std::int64_t kClassCount = 4;
inline constexpr std::int64_t kTagIndexAddress = 8;  // the tag table's address (PC: its offset from the index)
inline constexpr std::int64_t kScenarioDatum = 12;  // the scenario tag's datum index; 0xFFFFFFFF: none
inline constexpr std::int64_t kGlobalsDatum = 16;   // the globals (matg) tag's datum index; 0xFFFFFFFF: none
inline constexpr std::int64_t kTagCount = 24;
inline constexpr std::int64_t kTagsMagic = 28;  // "tags", stored last letter first
inline constexpr std::int64_t kHeaderSize = 32;
inline constexpr std::int64_t kClassEntrySize = 12;
inline constexpr std::int64_t kTagEntrySize = 16;
inline constexpr std::int64_t kEntryClass = 0;  // four letters, last letter first
inline constexpr std::int64_t kEntryDatum = 4;  // its datum index: the entry's position in the low 16 bits
inline constexpr std::int64_t kEntryMetaAddress = 8;
inline constexpr std::int64_t kEntryMetaSize = 12;
}  // namespace MapIndex

namespace BitmapMeta {
inline constexpr std::int64_t kChunkCount = 68;
inline constexpr std::int64_t kChunkAddress = 72;  // the address of the first chunk
}  // namespace BitmapMeta

namespace BitmapChunk {
inline constexpr std::int64_t kSize = 116;
// The picture, little-endian: 16-bit fields but the depth, one byte.
inline constexpr std::int64_t kWidth = 4;
inline constexpr std::int64_t kHeight = 6;
inline constexpr std::int64_t kDepth = 8;
inline constexpr std::int64_t kType = 10;     // PictureTypeCode
inline constexpr std::int64_t kFormat = 12;   // PictureFormatCode
inline constexpr std::int64_t kFlags = 14;    // bit 1 (0x2): compressed (DXT); bit 3 (0x8): stored swizzled
inline constexpr std::int64_t kRegistrationX = 16;
inline constexpr std::int64_t kRegistrationY = 18;
inline constexpr std::int64_t kMipmaps = 20;  // levels below the full picture
// Six level-of-detail pointers: the whole chain (see RawOffset), then its copies from level 1, 2,
// ...; and their sizes.
inline constexpr std::int64_t kRawOffset = 28;
inline constexpr std::int64_t kRawSize = 52;
inline constexpr std::int64_t kLevelPointers = 6;
inline constexpr std::int64_t kFieldsEnd = 76;  // every field the program reads or writes lies before this
}  // namespace BitmapChunk

// An address stored in the map (a tag's meta, a bitmap's chunk table), not a file offset.
struct MetaAddress {
  std::uint32_t value = 0;
};

// The file offset an address stands for: the address minus the meta bias (metaMagic).
[[nodiscard]] constexpr FileOffset OffsetOf(MetaAddress address, std::int64_t metaMagic) {
  return std::int64_t{address.value} - metaMagic;
}

// The address stored at `offset`.
[[nodiscard]] MetaAddress MetaAddressAt(const ByteImage& mapBytes, FileOffset offset);

// Whether a tag index entry says its tag has no meta in the meta area: address 0 or 0xFFFFFFFF and
// size 0. Retail maps hold the structure BSP's tags (sbsp, ltmp) so, their metas in the scenario's
// BSP blocks; an empty slot is such an entry too.
[[nodiscard]] constexpr bool HasNoMeta(MetaAddress address, std::int64_t metaSize) {
  return (address.value == 0 || address.value == 0xFFFFFFFF) && metaSize == 0;
}

// The header and index values of a map image.
struct MapLayout {
  MapKind kind = MapKind::Xbox;
  std::string mapName;
  std::int64_t fileSize = 0;
  FileOffset indexOffset = 0;
  std::int64_t indexMagic = 0;  // an address in the index minus this is a file offset
  std::int64_t metaMagic = 0;   // a meta address minus this is a file offset
  std::int64_t classCount = 0;
  FileOffset tagIndexStart = 0;
  std::int64_t tagCount = 0;
  FileOffset tagIndexEnd = 0;
  FileOffset namesOffset = 0;
  std::uint32_t scenarioDatum = 0;  // 0xFFFFFFFF: none
  std::uint32_t globalsDatum = 0;   // 0xFFFFFFFF: none
  std::uint32_t mapType = 0;        // 0 campaign, 1 multiplayer, 2 main menu, 3 shared, 4 single-player shared
  RawLocation self = RawLocation::Internal;  // the location bits that name this map itself (SharedLocationOf)

  [[nodiscard]] bool shared() const { return self != RawLocation::Internal; }

  [[nodiscard]] const MapFields& fields() const { return FieldsOf(kind); }
};

// Reads the header and index values of either kind, refusing a map of no kind this program knows
// (KindOf) and one whose class count or tag count would put the tag index (and the 16 bytes read
// behind it) past the image's end. Changes nothing.
[[nodiscard]] MapLayout ReadMapLayout(const ByteImage& mapBytes);

// The location bits that name the map of this image itself, from its kind and its header's map
// type: a raw offset read from it is RawOffset(stored, SelfLocation(mapBytes)).
[[nodiscard]] RawLocation SelfLocation(const ByteImage& mapBytes);

}  // namespace sablewren
