// Whether the file chosen as a chunk's shared map can be it: not the map itself, and, where it
// carries a Halo 2 header, a map of the type the chunk's raw offset names.
#pragma once

#include "file/FileStamp.h"
#include "map/RawOffset.h"
#include "map/SharedMapFile.h"

namespace sablewren {

// Refuses (MapError) the opened file `shared` as the shared map of `location`: when it is the
// map's own file (`map`, a hard link included), or when its header ("head" magic, version 8)
// gives a map type at offset 320 other than the one `location` needs (2 mainmenu.map,
// 3 shared.map, 4 single_player_shared.map). A file without such a header (a dump of raw data)
// is taken as it is.
void RequireRightSharedMap(RawLocation location, SharedMapFile& shared, const FileStamp& map);

}  // namespace sablewren
