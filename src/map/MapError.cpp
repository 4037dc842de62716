// The one kind of failure the core reports to the user.
#include "MapError.h"

#include <cstdio>

// Makes failures the user reads, each a MapError returned for the caller to throw, and writes
// offsets in hexadecimal.
MapError MapDamaged(const std::string& what) {
  return MapError("The map is damaged or is not a Halo 2 map: " + what + ".");
}

MapError MapChangedOnDisk() {
  return MapError("The map changed on disk since it was opened; nothing was saved. Open it again.", true);
}

std::string HexOffset(std::int64_t offset) {
  char text[32];
  // Subtracting as unsigned keeps the most negative offset defined, where negating it would
  // overflow.
  const unsigned long long magnitude = offset < 0 ? 0ULL - static_cast<unsigned long long>(offset)
                                                  : static_cast<unsigned long long>(offset);
  std::snprintf(text, sizeof text, "%s0x%08llX", offset < 0 ? "-" : "", magnitude);
  return text;
}
