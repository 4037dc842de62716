// Whether the file chosen as a chunk's shared map can be it: not the map itself, and, where it
// carries a Halo 2 header, a map of the type the chunk's raw offset names.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "FileStamp.h"
#include "RawOffset.h"

namespace sablewren {

// Bytes of a shared map's start that the choice is judged by.
inline constexpr std::int64_t kSharedHeadBytes = 324;

// Refuses (MapError) the file `sharedPath`, whose first bytes are `head`, as the shared map of
// `location`: when it is the map's own file (`map`, a hard link included), or when its header
// ("head" magic, version 8) gives a map type at offset 320 other than the one `location` needs
// (2 mainmenu.map, 3 shared.map, 4 single_player_shared.map). A file without such a header (a
// dump of raw data) is taken as it is.
void RequireRightSharedMap(RawLocation location, const std::string& sharedPath, std::span<const std::uint8_t> head,
                           const FileStamp& map);

}  // namespace sablewren
