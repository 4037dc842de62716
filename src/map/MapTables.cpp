// The tables a map names by their file offsets.
#include "map/MapTables.h"

#include <algorithm>

#include "map/ImageAccess.h"
#include "map/MapFault.h"

namespace sablewren {

// Collects the byte ranges that a map names by plain file offsets, each with the field that stores
// its offset. The header's tables come first, then the index and string table of each language,
// whose entries lie in the globals tag or, without one, in the PC's locale globals. A map with
// neither yields the header's tables alone. Language entries too short for nine languages throw,
// so the caller gets no partial list.
std::optional<std::size_t> GlobalsEntry(const ByteImage& mapBytes, const MapLayout& layout, const TagTable& tags) {
  return EntryWithMeta(mapBytes, layout, tags, layout.globalsDatum, kGlobalsClass);
}

std::vector<MapTable> ReadMapTables(const ByteImage& mapBytes, const MapLayout& layout, const TagTable& tags) {
  std::vector<MapTable> tables;
  auto value = [&](FileOffset field) -> std::int64_t { return Load4Value(mapBytes, field); };
  auto add = [&](MapTable table) {
    // A size of zero or below is dropped here, so the calls below need no check of their own.
    if (table.size > 0) tables.push_back(std::move(table));
  };
  const MapFields& f = layout.fields();
  const auto refused = TableBehindIndex::Refused;
  // The larger of two sizes counts: how far the names read into the tag table reach, and what the
  // header states.
  add({"the tag name table", f.namesOffset, layout.namesOffset, std::max(tags.namesEnd - layout.namesOffset, value(f.namesSize)),
       refused});
  add({"the tag name index", f.namesIndex, value(f.namesIndex), 4 * value(f.namesCount)});
  // The empty braces give the enum its zero value, Follows; they are there only to reach the two
  // arguments behind it.
  add({"the string ids", f.stringIdsOffset, value(f.stringIdsOffset), MapHeader::kStringIdBytes * value(f.stringIdCount), {},
       "the header", true});
  add({"the string id index", f.stringIndexOffset, value(f.stringIndexOffset), 4 * value(f.stringIdCount)});
  add({"the string id table", f.stringTableOffset, value(f.stringTableOffset), value(f.stringTableSize)});
  add({"the low-detail bitmap data", f.lowDetailOffset, value(f.lowDetailOffset), value(f.lowDetailSize)});
  for (const HeaderTable& table : f.ownTables) {
    if (table.offsetField == 0) continue;
    add({table.name, table.offsetField, value(table.offsetField), value(table.sizeField), refused, "the header", true});
  }

  // The nine languages' entries: in the globals tag, or on a PC map without one in its locale globals.
  FileOffset languages = -1;
  const char* namedBy = "the globals";
  if (const auto globals = GlobalsEntry(mapBytes, layout, tags)) {
    const FileOffset meta = tags.tagMetaOffsets[*globals];
    // The entries end at 0x190 + 9 * 0x1C = 652, so a meta of 651 bytes is refused.
    if (tags.tagMetaSizes[*globals] < GlobalsMeta::kLanguagesEnd) {
      throw MapDamaged("the globals tag " + tags.NameOf(*globals) + " has a meta of " +
                       std::to_string(tags.tagMetaSizes[*globals]) + " bytes, too short to hold its nine localized string tables at +0x190");
    }
    languages = meta + GlobalsMeta::kLanguages;
  } else {
    for (const HeaderTable& table : f.ownTables) {
      if (table.offsetField == 0 || !table.languages) continue;
      const std::int64_t size = value(table.sizeField);
      // Empty locale globals leave `languages` at -1, which ends the work below without an error.
      if (size == 0) continue;
      if (size < GlobalsMeta::kLanguageCount * GlobalsMeta::kLanguageSize) {
        throw MapDamaged(std::string(table.name) + " (" + std::to_string(size) + " bytes at " +
                         HexOffset(value(table.offsetField)) + ") are too short to hold the nine localized string tables");
      }
      languages = value(table.offsetField);
      namedBy = table.name;
    }
  }
  if (languages < 0) return tables;
  // For language 2, n is 1: in a globals tag its entry begins at meta + 0x190 + 0x1C = meta +
  // 0x1AC, and the offset of its string index is stored 8 bytes further on.
  for (std::int64_t n = 0; n < GlobalsMeta::kLanguageCount; ++n) {
    const FileOffset entry = languages + n * GlobalsMeta::kLanguageSize;
    const std::string language = " of language " + std::to_string(n + 1);
    const std::int64_t count = value(entry + GlobalsMeta::kStringCount);
    add({"the localized string index" + language, entry + GlobalsMeta::kIndexOffset, value(entry + GlobalsMeta::kIndexOffset),
         GlobalsMeta::kIndexEntrySize * count, {}, namedBy});
    add({"the localized string table" + language, entry + GlobalsMeta::kTableOffset, value(entry + GlobalsMeta::kTableOffset),
         value(entry + GlobalsMeta::kTableSize), {}, namedBy});
  }
  return tables;
}

}  // namespace sablewren
