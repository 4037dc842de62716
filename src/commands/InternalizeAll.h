// Internalizing every chunk of every bitmap whose raw data lies in a shared map, in tag index
// order and then chunk order: byte for byte what the internalize command would leave run on each
// in turn, but with each shared map opened once (only the chunks' ranges read) and the map saved
// once. If any chunk is refused, nothing is saved and the image is as it was.
#pragma once

#include <string>

#include "commands/CommandOutcome.h"
#include "commands/MapChange.h"
#include "map/MapState.h"
#include "internalize/Placement.h"
#include "commands/CommandHost.h"

namespace sablewren {

// The shared maps are `sharedFolder`/mainmenu.map and so on. The proper method's question is
// asked once, before anything changes. Each chunk shows its completion message.
CommandOutcome InternalizeAll(MapState& state, CommandHost& host, const std::string& sharedFolder,
                              PlacementMethod method, const SaveSteps& steps = {});

}  // namespace sablewren
