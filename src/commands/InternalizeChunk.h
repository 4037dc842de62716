// Internalizing one chunk: locate it, ask for and read the shared map that holds its raw data,
// check everything, then place the data with the chosen method as a batch of one, save the map
// once and show the map afresh. The window's Command2 and the command line come here.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "commands/CommandHost.h"
#include "commands/CommandOutcome.h"
#include "commands/MapChange.h"
#include "internalize/Placement.h"
#include "map/BitmapChunks.h"
#include "map/MapState.h"
#include "map/SharedMap.h"

namespace sablewren {

inline constexpr const char* kProperQuestion =
    "Takes Much Much Longer Than Non Proper Because The Index And All Meta Is Shifted. Continue?";
inline constexpr const char* kAlreadyInternal = "Bitmap Is Already Internal.";
inline constexpr const char* kNoSharedMap = "You Must Select The Location Of The Shared Map!";

// Where the command's shared map comes from, asked once the chunk's location is known.
struct SharedSource {
  // The file of the shared map named `sharedName`; nullopt when the user cancelled.
  std::function<std::optional<std::string>(const std::string& sharedName)> choose;
  // The window asks for a file, and reads it, for a chunk of this map too, before it reports the
  // chunk internal; the command line does not.
  bool askedForInternal = false;

  // The given file, whatever the chunk names.
  [[nodiscard]] static SharedSource File(const std::string& path);
  // The file the chunk names, in `folder`.
  [[nodiscard]] static SharedSource InFolder(const std::string& folder);
};

// The internalize command for one chunk, after it has been chosen: every check before any change,
// the proper method's question, the data placed, the map saved once, the completion message
// (naming the chunk by its bitmap's name and its number), the map read afresh, each stage told to
// the host. MapError for a refusal, with the map file, the image and the state's view as they were
// (and the host told Failed once the work had begun).
CommandOutcome InternalizeChunk(MapState& state, CommandHost& host, const ChunkRef& chunk,
                                const SharedSource& shared, PlacementMethod method, const SaveSteps& steps = {});

}  // namespace sablewren
