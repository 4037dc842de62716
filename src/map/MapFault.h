// The words the map floor's refusals share: a map that is damaged or cut short, and an offset as
// the user reads it.
#pragma once

#include <cstdint>
#include <string>

#include "file/MapError.h"

namespace sablewren {

// "The map is damaged or is not a Halo 2 map: <what>."; a `what` that already says so (a refusal
// passed on) as it stands.
[[nodiscard]] MapError MapDamaged(const std::string& what);

// What a map shorter than its header's file size is: "it is <length> bytes long, but its header
// gives its size as <fileSize>: it has been cut short".
[[nodiscard]] std::string CutShort(std::int64_t length, std::int64_t fileSize);

// An offset as the user reads it in a hex editor: 0x0001F3A0 (at least 8 digits).
[[nodiscard]] std::string HexOffset(std::int64_t offset);

}  // namespace sablewren
