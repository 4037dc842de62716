// The tag table of a map: class code, meta offset and name of every tag index entry, and GetTags,
// which stores it and lists the bitmap tags' names in List1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ByteImage.h"
#include "MapLayout.h"
#include "MapState.h"
#include "WindowOperations.h"

inline constexpr const char* kBitmapClass = "bitm";

struct TagTable {
  std::vector<std::string> tagClasses;       // 0 to tagCount (entry tagCount: the 16 bytes behind the index)
  std::vector<std::string> tagNames;         // 0 to tagCount + 1; entry k's name at k + 1
  std::vector<std::int64_t> tagMetaOffsets;  // 0 to tagCount
  std::int64_t namesEnd = 0;                 // the offset just past the last name's zero byte
};

// Reads the entries and the name table, refusing a name table that runs past the image's end
// before it holds tagCount names. Changes nothing.
[[nodiscard]] TagTable ReadTagTable(const ByteImage& mapBytes, const MapLayout& layout);

// Positions of the index entries 0 to tagCount - 1 of class "bitm", in index order: the bitmaps
// that listing, checking and the batch walk, each with its own meta.
[[nodiscard]] std::vector<std::size_t> BitmapEntries(const std::vector<std::string>& tagClasses, std::int64_t tagCount);

// Clears List1, stores the table and adds the name of every entry of class "bitm".
void GetTags(MapState& state, WindowOperations& window, TagTable table);
