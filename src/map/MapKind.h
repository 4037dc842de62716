// The kinds of Halo 2 map: the Xbox's, which this version edits, and Halo 2 for Windows Vista's
// (PC), told apart by the two signs the PC header carries, so that no PC map is ever edited as an
// Xbox one (its signature, say, would land on the PC header's name table offset).
#pragma once

#include "file/ByteImage.h"

namespace sablewren {

enum class MapKind { Xbox, Pc };

// Pc when the header carries both signs of a PC map: its build string at 0x12C (five digits and
// a dot, as every PC build's "11081.07.04.30.0934.main") and 0xFFFFFFFF at 0x24 (0 on the Xbox).
// A header too short to hold them is an Xbox one (a later check refuses it).
[[nodiscard]] MapKind KindOf(const ByteImage& mapBytes);

// Refuses (MapError) a map this version does not edit: a PC map.
void RequireXboxMap(const ByteImage& mapBytes);

}  // namespace sablewren
