// What the maps of a folder read of the shared maps: every bitmap chunk of theirs whose raw data
// lies in one, with its own copy of the chunk's fields, so that an edit of a shared map can name
// the maps it would break and a check can compare the copies.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "map/MapKind.h"
#include "map/RawOffset.h"
#include "pictures/ChunkPicture.h"

namespace sablewren {

// One chunk of one map whose data lies in a shared map.
struct ChunkRead {
  std::string map;  // its file, as found
  std::string bitmap;
  std::int64_t number = 0;
  std::int64_t position = 0;  // in the shared map
  std::int64_t size = 0;      // its raw size
  ChunkPicture picture;       // its copy of the chunk's fields

  // "level1.map (bitmap ui\x, reflexive number 1)": its file's name without the folder.
  [[nodiscard]] std::string Named() const;
};

class SharedReaders {
 public:
  // Every map of `maps` of the kind `kind` (of any kind: nullopt) read. A file that is no map of
  // that kind, or cannot be read, is named in unread() and left out; none stops the others. (A
  // shared map's chunks that point at its own bytes are its own: no map reads itself.)
  [[nodiscard]] static SharedReaders Of(const std::vector<std::string>& maps, std::optional<MapKind> kind);

  // The chunks whose data lies in the shared map of `location` and covers a byte of
  // [position, position + size) (an empty range: its first byte), in the order of the maps and
  // then of their positions.
  [[nodiscard]] std::vector<const ChunkRead*> At(RawLocation location, std::int64_t position, std::int64_t size) const;
  // Every chunk whose data lies in the shared map of `location`, by position.
  [[nodiscard]] const std::vector<ChunkRead>& All(RawLocation location) const;
  // "x.map: why it cannot be read", one a file left out.
  [[nodiscard]] const std::vector<std::string>& unread() const { return unread_; }

 private:
  struct Reads {
    std::vector<ChunkRead> chunks;  // by position, then in the maps' order
    std::int64_t longest = 0;       // the largest size of them, which bounds a search back from a position
  };
  std::map<RawLocation, Reads> reads_;
  std::vector<std::string> unread_;
};

// "level1.map (bitmap X, reflexive number 1) and level2.map (...)"; "no map" for none.
[[nodiscard]] std::string NamesOf(const std::vector<const ChunkRead*>& chunks);

}  // namespace sablewren
