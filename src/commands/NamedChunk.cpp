// The chunk a user names.
#include "commands/NamedChunk.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "commands/NearestNames.h"
#include "file/MapError.h"
#include "map/BitmapChunks.h"

namespace sablewren {

namespace {

// "; did you mean "a"?", or "; did you mean "a", "b" or "c"?": the bitmaps the name may mean.
std::string BitmapsMeant(const TagTable& tags, const std::string& typed) {
  std::vector<std::string> bitmaps;  // as typed: UTF-8
  for (std::size_t i = 0; i < tags.tagClasses.size(); ++i) {
    if (IsBitmap(tags, i)) bitmaps.push_back(tags.NameOf(i));
  }
  const std::vector<std::string_view> names(bitmaps.begin(), bitmaps.end());
  // A slip of a letter or two, or a quarter of a long name's letters.
  const auto meant = NearestNames(typed, names, std::max<std::size_t>(2, typed.size() / 4), 3);
  if (meant.empty()) return ".";
  std::string text = "; did you mean ";
  for (std::size_t i = 0; i < meant.size(); ++i) {
    if (i > 0) text += i + 1 == meant.size() ? " or " : ", ";
    text += "\"" + meant[i] + "\"";
  }
  return text + "?";
}

}  // namespace

std::size_t BitmapWithChunk(const std::string& map, const ByteImage& mapBytes, const MapLayout& layout,
                            const TagTable& tags, const std::string& bitmap, std::int64_t number) {
  const auto entry = LastBitmapNamed(tags, bitmap);
  if (!entry) throw MapError(map + " has no bitmap named \"" + bitmap + "\"" + BitmapsMeant(tags, bitmap));
  const std::int64_t count = ReadCheckedChunkCount(mapBytes, tags.tagMetaOffsets[*entry], layout.metaMagic);
  if (number < 1 || number > count) {
    throw MapError("The bitmap \"" + bitmap + "\" has reflexive numbers 1 to " + std::to_string(count) +
                   ": there is no " + std::to_string(number) + ".");
  }
  return *entry;
}

}  // namespace sablewren
