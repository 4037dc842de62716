// Where the header, the index and the tag index entries keep their fields, and OpenMap, which
// derives the header and index values of a freshly loaded map image.
#pragma once

#include <cstdint>
#include <string>

#include "ByteImage.h"
#include "MapState.h"
#include "WindowOperations.h"

namespace MapHeader {
inline constexpr std::int64_t kMagic = 0;    // "head", stored last letter first
inline constexpr std::int64_t kVersion = 4;  // 8 for Halo 2 on the Xbox
inline constexpr std::int64_t kFileSize = 8;
inline constexpr std::int64_t kIndexOffset = 16;
inline constexpr std::int64_t kIndexSize = 20;  // the first tag's meta begins this far after the index
inline constexpr std::int64_t kMapName = 408;
inline constexpr std::int64_t kMapNameLength = 33;  // 408 to 440 inclusive
inline constexpr std::int64_t kMapType = 320;  // 0 campaign, 1 multiplayer, 2 main menu, 3 shared, 4 single-player shared
inline constexpr std::int64_t kNamesOffset = 708;
inline constexpr std::int64_t kFootMagic = 2044;  // "foot", stored last letter first
inline constexpr std::int64_t kSize = 2048;
inline constexpr std::uint32_t kHaloVersion = 8;
}  // namespace MapHeader

namespace MapIndex {
inline constexpr std::int64_t kBaseAddress = 0;  // the address of file offset indexOffset + 32
inline constexpr std::int64_t kClassCount = 4;
inline constexpr std::int64_t kTagIndexAddress = 8;
inline constexpr std::int64_t kTagCount = 24;
inline constexpr std::int64_t kTagsMagic = 28;  // "tags", stored last letter first
inline constexpr std::int64_t kHeaderSize = 32;
inline constexpr std::int64_t kClassEntrySize = 12;
inline constexpr std::int64_t kTagEntrySize = 16;
inline constexpr std::int64_t kEntryClass = 0;        // four letters, last letter first
inline constexpr std::int64_t kEntryMetaAddress = 8;
inline constexpr std::int64_t kEntryMetaSize = 12;
}  // namespace MapIndex

// The values OpenMap derives, before they are stored in MapState.
struct MapLayout {
  std::string mapName;
  std::int64_t fileSize = 0;
  std::int64_t indexOffset = 0;
  std::int64_t indexMagic = 0;
  std::int64_t metaMagic = 0;
  std::int64_t classCount = 0;
  std::int64_t tagIndexStart = 0;
  std::int64_t tagCount = 0;
  std::int64_t tagIndexEnd = 0;
  std::int64_t namesOffset = 0;
};

// Reads the header and index values, refusing a map whose class count or tag count would put the
// tag index (and the 16 bytes read behind it) past the image's end. Changes nothing.
[[nodiscard]] MapLayout ReadMapLayout(const ByteImage& mapBytes);

// Disables Combo1, Command2, Option1 and Option2, stores the layout in the state and names the map
// in the caption.
void OpenMap(MapState& state, WindowOperations& window, const MapLayout& layout);

[[nodiscard]] std::string MapCaption(const std::string& mapName);
