// The tag table of a map: class code, meta offset and name of every tag index entry, the bitmap
// entries among them, and the one rule that finds a bitmap by its name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file/ByteImage.h"
#include "map/MapLayout.h"

namespace sablewren {

inline constexpr const char* kBitmapClass = "bitm";

struct TagTable {
  std::vector<std::string> tagClasses;       // 0 to tagCount (entry tagCount: the 16 bytes behind the index)
  std::vector<FileOffset> tagMetaOffsets;    // 0 to tagCount
  std::vector<std::int64_t> tagMetaSizes;    // 0 to tagCount
  std::vector<bool> tagHasMeta;              // 0 to tagCount: false where HasNoMeta (a BSP's tag, an empty slot)
  FileOffset namesEnd = 0;                   // the offset just past the last name's zero byte

  // The names as the map holds them (a byte a character), each ended by a zero byte, and where
  // each entry's begins: made into text only when one is asked for, so that a verb that needs a
  // name or two does not pay for every tag's.
  std::string nameBytes;
  std::vector<std::uint32_t> nameStarts;     // 0 to tagCount - 1 (an entry with no name: an empty one)

  // The name of index entry `entry` (UTF-8); empty past the names read.
  [[nodiscard]] std::string NameOf(std::size_t entry) const;
  // The bytes of its name, as the map holds them.
  [[nodiscard]] std::string_view NameBytesOf(std::size_t entry) const;
  // The entries that have a name: 0 to tagCount - 1.
  [[nodiscard]] std::size_t NamedEntries() const { return nameStarts.size(); }
};

// Reads the entries and the name table, refusing a name table that runs past the image's end
// before it holds tagCount names. Changes nothing.
[[nodiscard]] TagTable ReadTagTable(const ByteImage& mapBytes, const MapLayout& layout);

// Whether entry k is a bitmap of this map: of class "bitm", with a meta of its own (an entry with
// none has no chunks to read).
[[nodiscard]] bool IsBitmap(const TagTable& tags, std::size_t k);

// The entry that `datum` (a datum index the index header gives) names: the one at its low 16 bits,
// of class `tagClass`, with a meta of its own, bearing that very datum; nullopt for any other
// (0xFFFFFFFF names none).
[[nodiscard]] std::optional<std::size_t> EntryWithMeta(const ByteImage& mapBytes, const MapLayout& layout,
                                                       const TagTable& tags, std::uint32_t datum, const char* tagClass);

// Positions of the bitmap entries among 0 to tagCount - 1, in index order: the bitmaps that
// listing, checking and the batch walk, each with its own meta.
[[nodiscard]] std::vector<std::size_t> BitmapEntries(const TagTable& tags, std::int64_t tagCount);

// The entry of the last bitmap (of all tagCount + 1 entries read) that bears `name` exactly;
// nullopt when none does. Tags of other classes are never chosen: a shader or a model often
// bears a bitmap's path too.
[[nodiscard]] std::optional<std::size_t> LastBitmapNamed(const TagTable& tags, const std::string& name);

// For every entry, whether LastBitmapNamed finds it by its name: false for a bitmap whose name a
// later bitmap bears too (and for tags of other classes).
[[nodiscard]] std::vector<bool> ReachedByName(const TagTable& tags);

}  // namespace sablewren
