// Whether the file chosen as a chunk's shared map can be it.
#include "map/SharedMapChoice.h"

#include <span>
#include <string>

#include "file/FileReason.h"
#include "file/MapError.h"
#include "map/MapLayout.h"

namespace sablewren {

namespace {

// Bytes of a shared map's start that the choice is judged by.
constexpr std::int64_t kSharedHeadBytes = 324;

std::uint32_t Field(std::span<const std::uint8_t> head, std::int64_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | head[static_cast<std::size_t>(offset + i)];
  return value;
}

std::uint32_t TypeFor(RawLocation location) {
  switch (location) {
    case RawLocation::MainMenu: return 2;
    case RawLocation::Shared: return 3;
    case RawLocation::SinglePlayerShared: return 4;
    case RawLocation::Internal: break;
  }
  return 0;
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

void RequireRightSharedMap(RawLocation location, SharedMapFile& shared, const FileStamp& map) {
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
  const std::uint32_t type = Field(head, MapHeader::kMapType);
  if (haloHeader && type != TypeFor(location)) {
    throw MapError(Quoted(sharedPath) + " is " + TypeName(type) + " (map type " + std::to_string(type) +
                   " in its header), not " + wanted + ".");
  }
}

}  // namespace sablewren
