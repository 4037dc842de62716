// A read-only health report of a map: header magic and version, the signs of its kind that say
// against its build string, the header's file size against the file, the index and its magic,
// every tag's meta, the name table, every table the map names by offset (MapTables), the
// scenario's structure BSP blocks, every raw reference of every class followed (RawReferences)
// and its raw data inside the file its raw offset names, and the signature.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "file/ByteImage.h"

namespace sablewren {

struct Finding {
  std::string check;    // "header", "kind", "file size", "index", "tag", "names", "globals", "bsp", "chunks", "references",
                        // "raw data", "signature"
  std::string message;  // names the tag, the chunk and the offsets
};

// The length of a shared map by its file name; nullopt when it is missing.
using SharedLength = std::function<std::optional<std::int64_t>(const std::string& sharedName)>;

// Everything wrong with the map; empty when it is sound. With `signature`, the map's words must
// also XOR to that value (a map signed for a game that checks a value of its own). Changes nothing.
[[nodiscard]] std::vector<Finding> CheckMap(const ByteImage& mapBytes, const SharedLength& sharedLength,
                                            std::optional<std::uint32_t> signature = std::nullopt);

// Refuses (the MapError of a damaged map, naming the first fault) a map that is unsafe to change:
// a wrong header magic or version, or the index, the name table, a table the map names by offset
// (the globals' localized string tables among them), a tag's meta or a structure BSP block outside
// the map as its header's file size gives it. A wrong signature, a missing shared map or a sign of
// the kind that says against the build string is no such fault.
void RequireSoundStructure(const ByteImage& mapBytes);

}  // namespace sablewren
