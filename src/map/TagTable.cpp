// The tag table of a map.
#include "map/TagTable.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "map/ImageAccess.h"
#include "text/Latin1.h"
#include "file/MapError.h"
#include "map/MapFault.h"

namespace sablewren {

namespace {

// The names one after another, each ended by a zero byte, as the Xbox keeps them.
void ReadNamesInOrder(const ByteImage& mapBytes, const MapLayout& layout, TagTable& t) {
  const auto count = static_cast<std::size_t>(layout.tagCount);
  RequireInside(mapBytes, layout.namesOffset, 0, "the tag name table");
  t.nameStarts.reserve(count);
  const std::uint8_t* const begin = mapBytes.data() + layout.namesOffset;
  const std::uint8_t* const end = mapBytes.data() + mapBytes.size();
  const std::uint8_t* q = begin;
  // The table read from the file a block at a time, as far as its names go.
  constexpr std::size_t kBlock = std::size_t{64} << 10;
  const std::uint8_t* readTo = q;
  auto findZero = [&]() -> const std::uint8_t* {
    for (;;) {
      if (const auto* zero = static_cast<const std::uint8_t*>(std::memchr(q, 0, static_cast<std::size_t>(readTo - q)))) {
        return zero;
      }
      if (readTo == end) return nullptr;
      const auto more = std::min(kBlock, static_cast<std::size_t>(end - readTo));
      mapBytes.Ensure(static_cast<std::size_t>(readTo - mapBytes.data()), more);
      readTo += more;
    }
  };
  for (std::size_t k = 1; k <= count; ++k) {
    const std::uint8_t* zero = findZero();
    if (zero == nullptr) {
      throw MapDamaged("the tag name table at offset " + HexOffset(layout.namesOffset) + " holds only " +
                       std::to_string(k - 1) + " of the " + std::to_string(count) +
                       " tag names before the file ends");
    }
    t.nameStarts.push_back(static_cast<std::uint32_t>(q - begin));
    q = zero + 1;
  }
  t.nameBytes.assign(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(q - begin));
  t.namesEnd = q - mapBytes.data();
}

// Each tag's name where the name index (one 32-bit offset into the name table a tag) puts it, as
// the PC keeps them, so that placeholders and names cannot fall out of step. An unused slot's
// offset (its datum 0xFFFFFFFF) may lead anywhere: it gets no name.
void ReadNamesThroughIndex(const ByteImage& mapBytes, const MapLayout& layout, TagTable& t) {
  const MapFields& fields = layout.fields();
  const auto count = static_cast<std::size_t>(layout.tagCount);
  const std::int64_t tableSize = Load4Value(mapBytes, fields.namesSize);
  const FileOffset index = Load4Value(mapBytes, fields.namesIndex);
  RequireInside(mapBytes, layout.namesOffset, tableSize, "the tag name table");
  RequireInside(mapBytes, index, 4 * layout.tagCount, "the tag name index");
  mapBytes.Ensure(static_cast<std::size_t>(layout.namesOffset), static_cast<std::size_t>(tableSize));
  const std::uint8_t* const table = mapBytes.data() + layout.namesOffset;
  // The table's bytes, and one zero byte behind them that the names without one begin at.
  t.nameBytes.assign(reinterpret_cast<const char*>(table), static_cast<std::size_t>(tableSize));
  t.nameBytes.push_back('\0');
  const auto none = static_cast<std::uint32_t>(tableSize);
  t.nameStarts.assign(count, none);
  for (std::size_t k = 0; k < count; ++k) {
    const std::int64_t at = Load4Value(mapBytes, index + 4 * static_cast<std::int64_t>(k));
    const void* zero = at < tableSize ? std::memchr(table + at, 0, static_cast<std::size_t>(tableSize - at)) : nullptr;
    if (zero == nullptr) {
      const std::int64_t entry = layout.tagIndexStart + MapIndex::kTagEntrySize * static_cast<std::int64_t>(k);
      if (Load4Value(mapBytes, entry + MapIndex::kEntryDatum) == 0xFFFFFFFF) continue;
      throw MapDamaged("the tag name index gives tag " + std::to_string(k) + " a name at +" + std::to_string(at) +
                       " of the tag name table, which holds no whole name there (it is " + std::to_string(tableSize) +
                       " bytes long)");
    }
    t.nameStarts[k] = static_cast<std::uint32_t>(at);
  }
  t.namesEnd = layout.namesOffset + tableSize;
}

// The name `name` (UTF-8) as the bytes a map holds it in; nullopt when no map's name can be it (a
// character past U+00FF, or no UTF-8).
std::optional<std::string> Latin1Of(const std::string& name) {
  std::string bytes;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x80) {
      bytes.push_back(static_cast<char>(byte));
    } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) {
      bytes.push_back(static_cast<char>(((byte & 0x03) << 6) | (static_cast<unsigned char>(name[++i]) & 0x3F)));
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

}  // namespace

std::string TagTable::NameOf(std::size_t entry) const {
  const std::string_view bytes = NameBytesOf(entry);
  std::string name;
  const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
  AppendLatin1(name, first, first + bytes.size());
  return name;
}

std::string_view TagTable::NameBytesOf(std::size_t entry) const {
  if (entry >= nameStarts.size()) return {};
  return std::string_view(nameBytes.data() + nameStarts[entry]);  // up to its zero byte
}

TagTable ReadTagTable(const ByteImage& mapBytes, const MapLayout& layout) {
  const auto count = static_cast<std::size_t>(layout.tagCount);
  TagTable t;
  t.tagClasses.reserve(count + 1);
  t.tagMetaOffsets.reserve(count + 1);
  t.tagMetaSizes.reserve(count + 1);
  t.tagHasMeta.reserve(count + 1);
  for (std::size_t k = 0; k <= count; ++k) {
    const std::int64_t p = layout.tagIndexStart + MapIndex::kTagEntrySize * static_cast<std::int64_t>(k);
    t.tagClasses.push_back(Load4Chars(mapBytes, p + MapIndex::kEntryClass));
    const MetaAddress address = MetaAddressAt(mapBytes, p + MapIndex::kEntryMetaAddress);
    const std::int64_t size = Load4Value(mapBytes, p + MapIndex::kEntryMetaSize);
    t.tagMetaOffsets.push_back(OffsetOf(address, layout.metaMagic));
    t.tagMetaSizes.push_back(size);
    t.tagHasMeta.push_back(!HasNoMeta(address, size));
  }

  if (layout.fields().namesThroughIndex) {
    ReadNamesThroughIndex(mapBytes, layout, t);
  } else {
    ReadNamesInOrder(mapBytes, layout, t);
  }
  return t;
}

std::optional<std::size_t> EntryWithMeta(const ByteImage& mapBytes, const MapLayout& layout, const TagTable& tags,
                                         std::uint32_t datum, const char* tagClass) {
  if (datum == 0xFFFFFFFF) return std::nullopt;
  const std::size_t k = datum & 0xFFFF;
  if (static_cast<std::int64_t>(k) >= layout.tagCount || tags.tagClasses[k] != tagClass || !tags.tagHasMeta[k]) {
    return std::nullopt;
  }
  const FileOffset entry = layout.tagIndexStart + MapIndex::kTagEntrySize * static_cast<std::int64_t>(k);
  if (Load4Value(mapBytes, entry + MapIndex::kEntryDatum) != datum) return std::nullopt;
  return k;
}

bool IsBitmap(const TagTable& tags, std::size_t k) {
  return k < tags.tagClasses.size() && tags.tagClasses[k] == kBitmapClass && k < tags.tagHasMeta.size() && tags.tagHasMeta[k];
}

std::vector<std::size_t> BitmapEntries(const TagTable& tags, std::int64_t tagCount) {
  std::vector<std::size_t> entries;
  const std::size_t end = std::min(tags.tagClasses.size(), static_cast<std::size_t>(std::max<std::int64_t>(tagCount, 0)));
  for (std::size_t k = 0; k < end; ++k) {
    if (IsBitmap(tags, k)) entries.push_back(k);
  }
  return entries;
}

std::optional<std::size_t> LastBitmapNamed(const TagTable& tags, const std::string& name) {
  const std::optional<std::string> bytes = Latin1Of(name);
  if (!bytes) return std::nullopt;
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < tags.tagClasses.size(); ++i) {
    if (IsBitmap(tags, i) && tags.NameBytesOf(i) == *bytes) found = i;
  }
  return found;
}

std::vector<bool> ReachedByName(const TagTable& tags) {
  std::unordered_map<std::string_view, std::size_t> last;
  for (std::size_t i = 0; i < tags.tagClasses.size(); ++i) {
    if (IsBitmap(tags, i)) last[tags.NameBytesOf(i)] = i;
  }
  std::vector<bool> reached(tags.tagClasses.size(), false);
  for (const auto& [name, entry] : last) reached[entry] = true;
  return reached;
}

}  // namespace sablewren
