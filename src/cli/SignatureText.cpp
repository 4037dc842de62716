// How the command line tells a signature.
#include "cli/SignatureText.h"

#include <cstdio>

#include "map/ImageAccess.h"

namespace sablewren {

std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::string SignedLine(const MapState& state) {
  return "Signed the map: its signature is now " +
         Hex32(Load4Value(state.mapBytes(), state.layout.fields().signature)) + ".";
}

}  // namespace sablewren
