// Internalizing the raw data of the chosen classes (bitmaps, models, BSPs, lightmaps, ...) of every
// tag, or of the tags of one name: each block that lies in a shared map copied once into the map
// and every reference to it repointed, as one batch of placements with either method and one
// save. Every bitmap (--all) is the bitmap class of it. Sounds' permutation chunks are never
// moved; the output says what they still read.
#pragma once

#include <optional>
#include <string>

#include "commands/CommandHost.h"
#include "commands/CommandOutcome.h"
#include "commands/MapChange.h"
#include "internalize/Placement.h"
#include "map/MapState.h"
#include "map/RawReferences.h"

namespace sablewren {

struct RawChoice {
  RawClassSet classes;             // never sounds
  bool everyClass = false;         // every class the map's kind knows (classes unused)
  std::optional<std::string> tag;  // only the tags that bear this name
};

// The shared maps are `sharedFolder`/mainmenu.map and so on. Every check, the proper method's of
// the whole map among them, comes before anything changes; the proper method's question is asked
// once. A class the map's kind does not know (any but bitmaps on a PC map) is refused by name.
// Each block's completion message is told, then what sounds still read and whether the map now
// stands alone.
CommandOutcome InternalizeClasses(MapState& state, CommandHost& host, const std::string& sharedFolder,
                                  PlacementMethod method, const RawChoice& choice, const SaveSteps& steps = {});

// Every chunk of every bitmap whose raw data lies in a shared map: the bitmap class of the batch
// above, in tag index order and then chunk order, byte for byte what the internalize command
// leaves run on each chunk in turn, each shared map opened once and the map saved once.
CommandOutcome InternalizeAll(MapState& state, CommandHost& host, const std::string& sharedFolder,
                              PlacementMethod method, const SaveSteps& steps = {});

}  // namespace sablewren
