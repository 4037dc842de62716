// The shared maps a chunk's raw data lies in (mainmenu.map, shared.map,
// single_player_shared.map): where each is looked for, the one a command reads, the checks that
// the file chosen can be it, and the words for data that does not fit in it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "file/AtomicFile.h"
#include "file/ByteImage.h"
#include "file/FileReason.h"
#include "file/FileSource.h"
#include "file/FileStamp.h"
#include "map/MapKind.h"
#include "map/RawOffset.h"

namespace sablewren {

// The folder the shared maps are looked for in: `given`, or else the map's own folder.
[[nodiscard]] std::string SharedMapFolder(const std::string& mapPath, const std::string& given = "");

// Where a shared map of this name is looked for in `folder`: folder/shared.map and so on.
[[nodiscard]] std::string SharedMapPath(const std::string& folder, const std::string& sharedName);

// Why a chunk's raw data does not fit in the file that should hold it: "The raw data of <what>
// would be bytes A to B of "<file>", which is only N bytes long", or, for data that would begin
// past the end (an empty chunk among them), "... would start at byte A of "<file>", which is only N
// bytes long (it starts past the end)".
[[nodiscard]] std::string RawDataOutside(const std::string& what, std::int64_t position, std::int64_t size,
                                         const std::string& file, std::int64_t length);

class SharedMapFile {
 public:
  explicit SharedMapFile(const std::string& path) : path_(path), source_(FileSource::Open(path)) {}

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::int64_t length() const { return source_->length(); }
  // The file as a save takes pieces from it: the version read, which the save checks again.
  [[nodiscard]] OtherFile AsOtherFile() const { return {PathFromUtf8(path_), source_->stamp(), path_}; }
  // Bytes [position, position + size), which the caller has checked lie inside the file.
  [[nodiscard]] ByteImage Read(std::int64_t position, std::int64_t size);

 private:
  std::string path_;
  std::shared_ptr<const FileSource> source_;
};

// Refuses (MapError) the opened file `shared` as the shared map of `location` for a map of `kind`:
// when it is the map's own file (`map`, a hard link included), or when its header ("head" magic,
// version 8) is of the other kind (a PC shared map for an Xbox map, or the reverse) or gives a map
// type other than the one `location` needs (2 mainmenu.map, 3 shared.map, 4 single-player
// shared.map). A file without such a header (a dump of raw data) is taken as it is.
void RequireRightSharedMap(RawLocation location, SharedMapFile& shared, const FileStamp& map, MapKind kind);

// Each shared map of `folder` opened once, when a chunk first needs it, and checked to be the
// right one.
class SharedMaps {
 public:
  SharedMaps(std::string folder, const FileStamp& map, MapKind kind) : folder_(std::move(folder)), map_(map), kind_(kind) {}
  SharedMapFile& For(RawLocation location);

 private:
  std::string folder_;
  const FileStamp& map_;
  MapKind kind_;
  std::map<RawLocation, std::unique_ptr<SharedMapFile>> files_;
};

// "Shared Halo 2 Map(<sharedName>)|*.map": the filter of the dialog that asks for a shared map.
[[nodiscard]] std::string SharedMapFilter(const std::string& sharedName);

}  // namespace sablewren
