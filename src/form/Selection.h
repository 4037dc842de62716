// Choosing a bitmap in List1 and a chunk number in Combo1.
#pragma once

#include "commands/CommandOutcome.h"
#include "map/MapState.h"
#include "form/WindowOperations.h"

namespace sablewren {

// Click on List1: enables Combo1 and both options (for a non-empty name), finds the meta of the
// last bitmap tag that bears the name, and refills Combo1 with "1" to its chunk count, nothing
// selected. A chunk table that would not lie inside the map is refused, Combo1 left empty.
CommandOutcome SelectBitmap(MapState& state, WindowOperations& window);

// Click on Combo1: enables Command2 when a name and a number are chosen.
CommandOutcome SelectChunk(MapState& state, WindowOperations& window);

}  // namespace sablewren
