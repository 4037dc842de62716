// Putting pictures into bitmap chunks: each chunk's new raw data and fields (PrepareImport) placed
// in the map once every check has passed: over the old data where the chunk's own data is in
// this map and its room holds the new, else appended (or inserted in front of the tag index with
// the proper method), the chunk repointed; a chunk whose data lies in a shared map gets it in the
// map, the shared map never read nor written. A shared map's own chunk keeps its layout and is
// written over its old data only (SharedChunkRule). The map is saved once, signed unless told not to.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commands/CommandHost.h"
#include "commands/CommandOutcome.h"
#include "commands/InternalizeChunk.h"
#include "commands/OrderedWork.h"
#include "internalize/Placement.h"
#include "map/MapState.h"
#include "pictures/ChunkPicture.h"
#include "pictures/PictureImport.h"

namespace sablewren {

// What became of one chunk.
struct ChunkImported {
  // Uncompared: a batch's chunk left as it is, since its shared map is not there to tell whether
  // the file shows another picture than the one it holds.
  enum class Result { Imported, AlreadyHeld, NoFile, SharedChunk, Uncompared };
  enum class Place { InPlace, Appended, Inserted };
  std::string bitmap;
  std::int64_t number = 0;
  std::string file;
  Result result = Result::Imported;
  std::string missing;  // NoFile: what was looked for; Uncompared: the shared map looked for
  ChunkPicture before, after;  // after: as written (Imported), else as before
  std::int64_t oldSize = 0, newSize = 0;
  std::int64_t oldPosition = 0;  // of the old data, in the file its raw offset names
  Place place = Place::InPlace;
  std::int64_t at = 0;    // where the new data lies in the map
  std::string notInPlace;  // why the new data was not written over the old data in the map, if it was not
  bool asStored = false;  // the DDS's data taken as it is, not encoded
  std::string decodedFrom;  // the DDS format no chunk holds that the picture was decoded from, if any
};

// How the pictures are written.
struct ImportSettings {
  ImportOptions options;  // format, mipmaps, quality, resizing
  PlacementMethod method = PlacementMethod::NonProper;
  unsigned workers = 1;  // threads that read and encode pictures (0: one a core)
  ThreadStart threads;   // how they are started, and who hears that fewer could be
  // The folder of the shared maps, read (if they are there) only to tell that a picture shows
  // what a chunk in one holds already; empty: they are not there.
  std::string sharedFolder;
  // In a batch, a chunk whose shared map is not there is left as it is (Uncompared) unless this
  // says to import it all the same; a single import always takes the picture.
  bool importUncompared = false;
  std::string uncomparedHint;  // added to an Uncompared chunk's message: how to give the shared maps
  // Where the maps that read a shared map's chunks are looked for, to name them where an import
  // into one would change what they read; empty: the map's own folder.
  std::string mapsFolder;
  // Asked before a chunk's new data is written, with what will be written and where: false
  // leaves the map as it was (Declined). None: not asked.
  std::function<bool(const ChunkImported& chunk)> confirm;
};

// What a picture file brings and how it is written.
struct ImportRequest {
  std::string file;  // the picture file, as the user named it
  ImportSettings settings;
};

// One chunk of a batch and its picture file.
struct ImportItem {
  ChunkRef chunk;
  std::string file;     // the picture file, as shown (or the one looked for)
  std::string missing;  // not empty: no file was found, and this says what was looked for
};

// Where the chunk's new data goes: "appended at 0x00012000" and the like.
[[nodiscard]] std::string WhereItGoes(const ChunkImported& chunk);

// How the chunk's new data is made: "as the file stores them", "encoded", or "decoded from
// BC7_UNORM and encoded" (a DDS format no chunk holds).
[[nodiscard]] std::string HowItIsMade(const ChunkImported& chunk);

struct ImportReport {
  CommandOutcome outcome = CommandOutcome::NothingChanged;
  std::vector<ChunkImported> chunks;  // in the order asked (Done and NothingChanged only)
};

// The picture file read and imported into `chunk`; each stage told to the host, the completion
// message naming the chunk, the picture written and where. MapError for a refusal, with the map
// file and the image as they were.
ImportReport ImportChunk(MapState& state, CommandHost& host, const ChunkRef& chunk, const ImportRequest& request,
                         const SaveSteps& steps);

// Every item imported in order, in one save: the pictures read and encoded on `workers` threads,
// the chunks placed one after another. An item without a file, or a chunk that an earlier item
// of the batch (another bitmap sharing its chunk table) already imported, is left as it is and
// said so. If any item is refused, nothing is saved: the MapError names its bitmap and chunk.
ImportReport ImportChunks(MapState& state, CommandHost& host, const std::vector<ImportItem>& items,
                          const ImportSettings& settings, const SaveSteps& steps);

}  // namespace sablewren
