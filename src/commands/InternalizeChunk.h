// Internalizing one chunk: locate it, ask for and read the shared map that holds its raw data,
// check everything, then place the data with the chosen method, save the map once and show the
// map afresh. The window's Command2, the command line and the batch all come here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "commands/CommandOutcome.h"
#include "commands/MapChange.h"
#include "map/MapState.h"
#include "map/SharedMap.h"
#include "internalize/Placement.h"
#include "commands/CommandHost.h"

namespace sablewren {

inline constexpr const char* kProperQuestion =
    "Takes Much Much Longer Than Non Proper Because The Index And All Meta Is Shifted. Continue?";
inline constexpr const char* kAlreadyInternal = "Bitmap Is Already Internal.";
inline constexpr const char* kNoSharedMap = "You Must Select The Location Of The Shared Map!";

// A chunk of a bitmap: the bitmap's tag index entry and the chunk's number, from 1 to its count.
struct ChunkRef {
  std::size_t entry = 0;
  std::int64_t number = 0;
};

// The chunk located in the image: its offset and its raw offset, the chunk's fields checked to lie
// inside the image.
struct LocatedChunk {
  FileOffset offset = 0;
  RawOffset rawOffset;
};
[[nodiscard]] LocatedChunk LocateChunk(const MapState& state, const ChunkRef& chunk, const std::string& label);

// The internalize command for one chunk, after it has been chosen: every check before any change,
// the proper method's question, the data placed, the map saved once, the completion message
// (naming the chunk by its bitmap's name and its number), the map read afresh, each stage told to
// the host. MapError for a refusal, with the map file, the image and the state's view as they were
// (and the host told Failed once the work had begun).
CommandOutcome InternalizeChunk(MapState& state, CommandHost& host, const ChunkRef& chunk,
                                const SharedSource& shared, PlacementMethod method, const SaveSteps& steps = {});

// A batch's one change of the map: `work` makes every edit through the ImageEdit it is given and
// returns the map's new size; the map is then saved once, its view read again and the host told.
// Whatever stops it before the save went through is undone, with the view read again and the host
// told; a MapError of the work is said of the item it was at ("Could not internalize " +
// failedAt() + ": " + its reason), or as it stands where failedAt() is empty, as a failed save is.
void InternalizeInOneSave(MapState& state, CommandHost& host, const SaveSteps& steps,
                          const std::function<std::int64_t(ImageEdit&)>& work, const std::function<std::string()>& failedAt);

}  // namespace sablewren
