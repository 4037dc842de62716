// The chunk a user names.
#include "commands/NamedChunk.h"

#include "file/MapError.h"
#include "map/BitmapChunks.h"

namespace sablewren {

std::size_t BitmapWithChunk(const std::string& map, const ByteImage& mapBytes, const MapLayout& layout,
                            const TagTable& tags, const std::string& bitmap, std::int64_t number) {
  const auto entry = LastBitmapNamed(tags, bitmap);
  if (!entry) throw MapError(map + " has no bitmap named \"" + bitmap + "\".");
  const std::int64_t count = ReadCheckedChunkCount(mapBytes, tags.tagMetaOffsets[*entry], layout.metaMagic);
  if (number < 1 || number > count) {
    throw MapError("The bitmap \"" + bitmap + "\" has reflexive numbers 1 to " + std::to_string(count) +
                   ": there is no " + std::to_string(number) + ".");
  }
  return *entry;
}

}  // namespace sablewren
