// The shared maps a chunk's raw data lies in.
#include "map/SharedMap.h"

#include <span>
#include <string>
#include <utility>

#include "file/FileReason.h"
#include "file/MapError.h"
#include "map/MapFault.h"
#include "map/MapLayout.h"

namespace sablewren {

// A folder given explicitly wins; otherwise the map's own folder is used. A bare file name has no
// parent path, so "." stands in for the empty folder: "maps/a.map" gives "maps" and "a.map" gives
// ".".
std::string SharedMapFolder(const std::string& mapPath, const std::string& given) {
  if (!given.empty()) return given;
  const auto folder = PathFromUtf8(mapPath).parent_path();
  return folder.empty() ? "." : PathToUtf8(folder);
}

std::string SharedMapPath(const std::string& folder, const std::string& sharedName) {
  return PathToUtf8(PathFromUtf8(folder) / PathFromUtf8(sharedName));
}

// Builds the message only; the caller has already found that the range does not fit the file. The
// second position printed is position + size, one past the last byte wanted.
std::string RawDataOutside(const std::string& what, std::int64_t position, std::int64_t size, const std::string& file,
                           std::int64_t length) {
  const std::string only = Quoted(file) + ", which is only " + std::to_string(length) + " bytes long";
  // A position equal to the length counts as past the end too, because the last byte of the file
  // is at length - 1.
  if (position >= length) {
    return "The raw data of " + what + " would start at byte " + HexOffset(position) + " of " + only +
           " (it starts past the end)";
  }
  return "The raw data of " + what + " would be bytes " + HexOffset(position) + " to " + HexOffset(position + size) +
         " of " + only;
}

// The buffer is allocated at full size before reading, so size must not be negative and should be
// bounded by the caller.
ByteImage SharedMapFile::Read(std::int64_t position, std::int64_t size) {
  ByteImage bytes(static_cast<std::size_t>(size));
  try {
    source_->Read(position, bytes.data(), size);
  } catch (const MapError&) {
    // Not the map: a shared map that changed while it was read says so in its own words.
    if (!source_->Unchanged()) ThrowCannotRead(path_, "it changed while it was read");
    // The file is unchanged, so the reader's own error stands as it was thrown.
    throw;
  }
  return bytes;
}

namespace {

// Bytes of a shared map's start that the choice is judged by: its header.
constexpr std::int64_t kSharedHeadBytes = MapHeader::kSize;

// Reads four bytes, lowest first, by folding them in from the highest: 64 61 65 68 in the file
// becomes 0x68656164. The offset must leave four bytes inside head, as nothing is checked here.
std::uint32_t Field(std::span<const std::uint8_t> head, std::int64_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | head[static_cast<std::size_t>(offset + i)];
  return value;
}

std::string TypeName(std::uint32_t type) {
  switch (type) {
    case 0: return "a campaign map";
    case 1: return "a multiplayer map";
    case 2: return "the main menu's shared map (mainmenu.map)";
    case 3: return "the shared map shared.map";
    case 4: return "the single-player shared map (single_player_shared.map)";
    default: return "a map of unknown type " + std::to_string(type);
  }
}

}  // namespace

// Goes from the cheapest test to the most specific: same file, length, header, kind of map, then
// map type. A file too short for a header, or without a Halo 2 one, gets no verdict and returns
// quietly; only a recognised map can be refused here.
void RequireRightSharedMap(RawLocation location, SharedMapFile& shared, const FileStamp& map, MapKind kind) {
  const std::string& sharedPath = shared.path();
  const std::string wanted = SharedMapName(location) + ", the shared map the chunk's raw data lies in";
  const auto stamp = StampOf(PathFromUtf8(sharedPath));
  if (stamp && stamp->SameFile(map)) {
    throw MapError(Quoted(sharedPath) + " is the map itself, not " + wanted + ".");
  }
  if (shared.length() < kSharedHeadBytes) return;
  const ByteImage bytes = shared.Read(0, kSharedHeadBytes);
  const std::span<const std::uint8_t> head = bytes.bytes();
  const bool haloHeader = Field(head, MapHeader::kMagic) == 0x68656164u &&  // "head"
                          Field(head, MapHeader::kVersion) == MapHeader::kHaloVersion;
  if (!haloHeader) return;
  // The kind has to be settled before the type is read, since the type field's offset comes from
  // that kind's own fields.
  const MapFields& its = FieldsOf(KindOf(bytes));
  if (its.kind != kind) {
    auto withArticle = [](const MapFields& f) { return std::string(f.kind == MapKind::Xbox ? "an " : "a ") + f.name; };
    throw MapError(Quoted(sharedPath) + " is " + withArticle(its) + " map, and the map is " + withArticle(FieldsOf(kind)) +
                   " one: it is not " + wanted + ".");
  }
  const std::uint32_t type = Field(head, its.mapType);
  if (type != SharedMapType(location)) {
    throw MapError(Quoted(sharedPath) + " is " + TypeName(type) + " (map type " + std::to_string(type) +
                   " in its header), not " + wanted + ".");
  }
}

// Opens a shared map on the first request for its location and hands back the same object
// afterwards, so the header is not read again for each chunk. files_ keeps ownership; callers only
// borrow the reference.
SharedMapFile& SharedMaps::For(RawLocation location) {
  auto& shared = files_[location];
  if (!shared) {
    shared = std::make_unique<SharedMapFile>(SharedMapPath(folder_, SharedMapName(location)));
    RequireRightSharedMap(location, *shared, map_, kind_);
  }
  return *shared;
}

// The label names the wanted map, but the pattern admits every .map file, so a copy kept under
// another name can still be picked.
std::string SharedMapFilter(const std::string& sharedName) { return "Shared Halo 2 Map(" + sharedName + ")|*.map"; }

}  // namespace sablewren
