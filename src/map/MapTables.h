// Every table a map names by its file offset, with where it keeps that offset: the header's (the
// tag names and their index, the string ids with their index and table, the low-detail bitmap
// data, the PC's locale globals and raw table) and the globals' nine localized string tables (an
// index and a table a language). Who owns the bytes, the check and the proper method read them here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "file/ByteImage.h"
#include "map/MapLayout.h"
#include "map/TagTable.h"

namespace sablewren {

inline constexpr const char* kGlobalsClass = "matg";

// The globals tag's nine language entries, inline at +0x190 (on a PC map without a globals tag, at
// the start of the header's locale globals): each gives its strings' index and table by file offset.
namespace GlobalsMeta {
inline constexpr std::int64_t kLanguages = 0x190;
inline constexpr std::int64_t kLanguageCount = 9;
inline constexpr std::int64_t kLanguageSize = 0x1C;
inline constexpr std::int64_t kStringCount = 0;
inline constexpr std::int64_t kTableSize = 4;
inline constexpr std::int64_t kIndexOffset = 8;  // stringCount entries of 8 bytes: string id, offset in the table
inline constexpr std::int64_t kTableOffset = 0xC;
inline constexpr std::int64_t kIndexEntrySize = 8;
inline constexpr std::int64_t kLanguagesEnd = kLanguages + kLanguageCount * kLanguageSize;
}  // namespace GlobalsMeta

// What the proper method does with a table behind the tag index, which it moves up: sets the
// offset that names it to its new place, or refuses the map (the decided rule for the tag names
// and for the PC tables, whose place in retail maps is not known).
enum class TableBehindIndex { Follows, Refused };

struct MapTable {
  std::string name;            // "the string id table", "the localized string index of language 2"
  FileOffset offsetField = 0;  // where the map stores its offset: in the header, or in a language entry
  FileOffset begin = 0;
  std::int64_t size = 0;
  TableBehindIndex behindIndex = TableBehindIndex::Follows;
  const char* namedBy = "the header";  // in messages: what points at it
  bool plural = false;                 // "the locale globals ... lie"

  [[nodiscard]] FileOffset end() const { return begin + size; }
};

// The globals tag's entry, through the index header's globals datum index; nullopt when it names
// no matg tag with a meta of its own.
[[nodiscard]] std::optional<std::size_t> GlobalsEntry(const ByteImage& mapBytes, const MapLayout& layout,
                                                      const TagTable& tags);

// Every table of the map that holds bytes (a table of none lies nowhere), in the order above.
// MapDamaged when the globals' meta (or the PC's locale globals standing for it) is too short to
// hold the nine language entries. Changes nothing.
[[nodiscard]] std::vector<MapTable> ReadMapTables(const ByteImage& mapBytes, const MapLayout& layout, const TagTable& tags);

}  // namespace sablewren
