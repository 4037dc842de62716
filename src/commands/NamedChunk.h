// The chunk a user names by its bitmap's name and its number: the rule every verb that takes
// --bitmap and --chunk follows.
#pragma once

#include <cstdint>
#include <string>

#include "file/ByteImage.h"
#include "map/MapLayout.h"
#include "map/TagTable.h"

namespace sablewren {

// The chunk `number` of the last bitmap named `bitmap` in the map at `map` (its chunk table
// checked): the tag index entry. MapError when no bitmap bears the name or it has no such chunk.
[[nodiscard]] std::size_t BitmapWithChunk(const std::string& map, const ByteImage& mapBytes, const MapLayout& layout,
                                          const TagTable& tags, const std::string& bitmap, std::int64_t number);

}  // namespace sablewren
