// The words the map floor's refusals share.
#include "map/MapFault.h"

#include <cstdio>

namespace sablewren {

MapError MapDamaged(const std::string& what) {
  static const std::string kDamaged = "The map is damaged or is not a Halo 2 map: ";
  // A refusal passed on as it was said (a finding of the check) is not said twice.
  if (what.starts_with(kDamaged)) return MapError(what);
  return MapError(kDamaged + what + ".");
}

std::string CutShort(std::int64_t length, std::int64_t fileSize) {
  return "it is " + std::to_string(length) + " bytes long, but its header gives its size as " +
         std::to_string(fileSize) + ": it has been cut short";
}

std::string HexOffset(std::int64_t offset) {
  char text[32];
  const unsigned long long magnitude = offset < 0 ? 0ULL - static_cast<unsigned long long>(offset)
                                                  : static_cast<unsigned long long>(offset);
  // An offset of -16 prints as -0x00000010; one that needs more than 8 digits is printed in full.
  std::snprintf(text, sizeof text, "%s0x%08llX", offset < 0 ? "-" : "", magnitude);
  return text;
}

}  // namespace sablewren
