// Putting a picture into a bitmap chunk: the chunk's new raw data and fields (PrepareImport) placed
// in the map once every check has passed: over the old data where the chunk's own data is in
// this map and its room holds the new, else appended (or inserted in front of the tag index with
// the proper method), the chunk repointed; a chunk whose data lies in a shared map gets it in the
// map, the shared map never read nor written. The map is saved once, signed unless told not to.
#pragma once

#include <string>

#include "boundary/CommandHost.h"
#include "boundary/CommandOutcome.h"
#include "boundary/InternalizeChunk.h"
#include "internalize/Placement.h"
#include "map/MapState.h"
#include "pictures/PictureImport.h"

namespace sablewren {

// What a picture file brings and how it is written.
struct ImportRequest {
  std::string file;       // the picture file, as the user named it
  ImportOptions options;  // format, mipmaps, quality
  PlacementMethod method = PlacementMethod::NonProper;
};

// The picture file read and imported into `chunk`; each stage told to the host, the completion
// message naming the chunk, the picture written and where. MapError for a refusal, with the map
// file and the image as they were.
CommandOutcome ImportChunk(MapState& state, CommandHost& host, const ChunkRef& chunk, const ImportRequest& request,
                           const SaveSteps& steps);

}  // namespace sablewren
