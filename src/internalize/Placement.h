// Placing a block of raw data in the map image: the plan worked out and checked before anything
// changes, the proper method's checks of the whole map and what it moves, the reference patch, the
// two methods (append at the end of the file, or insert in front of the tag index), and the
// completion message. A batch of placements puts them together (Placer).
#pragma once

#include <cstdint>
#include <span>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "file/AtomicFile.h"
#include "map/ImageEdit.h"
#include "map/MapLayout.h"
#include "map/MapState.h"
#include "map/OffsetShifts.h"
#include "internalize/PlacementProgress.h"
#include "map/RawOffset.h"

namespace sablewren {

enum class PlacementMethod { NonProper, Proper };

// A chunk to place, and the shared map its raw data comes from.
struct ChunkSource {
  FileOffset chunkOffset = 0;
  RawOffset rawOffset;            // as the chunk holds it before
  std::string chunk;              // the chunk in messages, e.g. "reflexive number 2"
  std::int64_t sharedLength = 0;  // of the shared map
  std::string sharedPath;         // the shared map in messages
};

struct ChunkPlan {
  MapKind kind = MapKind::Xbox;  // of the map
  PlacementMethod method = PlacementMethod::NonProper;
  FileOffset chunkOffset = 0;
  RawOffset rawOffset;          // as the chunk holds it before
  std::int64_t source = 0;      // where the raw data begins in the shared map
  std::int64_t rawSize = 0;
  std::int64_t paddedSize = 0;  // rawSize brought up to a multiple of 512
  std::int64_t fileSize = 0;
  FileOffset indexOffset = 0;
  std::int64_t newFileSize = 0;
  FileOffset at = 0;  // where the raw data will lie: fileSize (non-proper) or indexOffset (proper)
};

// A field of the map as read that holds the file offset of bytes the proper method moves up with
// the tag index (bitmap data appended by an earlier import or internalize, raw blocks of other
// classes, a structure BSP block, a table the header or the globals name), so that the insertion moves it with them (FollowInsertion).
struct MovedReference {
  FileOffset field = 0;     // where the offset is stored
  FileOffset position = 0;  // what it points at, in the map as read
  // Of a raw offset, its top bits as stored (they name its file, the map itself): its position
  // must stay below 1 GiB. None: a file offset (a BSP block's, a table's: MapTables).
  std::optional<std::uint32_t> locationBits;
  std::string what;         // in messages: "the raw data of bitmap ui\example, reflexive number 2"
};

// The proper method's checks of the map as read, and what it moves: nothing addressed in front of
// the index whose address would move (a meta, a chunk table), no block of data that the index
// would be inserted into, every table the map names by offset in front of it or followed (but
// the tag names and the PC's tables, refused behind it), and the BSP metas where they are known. A
// MapError names what it cannot follow, the block and its tag, and on a shared map any raw data
// behind the index (other maps point at it where it lies); the rest behind the index that the map
// points at by file offset is returned, to be moved with it.
[[nodiscard]] std::vector<MovedReference> RequireProperMethodFits(const MapState& state);

// Reads the chunk's raw size and checks everything the placement needs, planned against `planned`
// (the header values as the placements before it leave them): the rounding, the raw data inside
// the shared map, the grown map below 4 GiB, the new raw offset below 1 GiB, the index inside the
// file. The proper method's checks of the whole map are the batch's (RequireProperMethodFits).
// A MapError names what is wrong.
[[nodiscard]] ChunkPlan PlanChunk(const MapState& state, const MapLayout& planned, const ChunkSource& source,
                                  PlacementMethod method);

// The same for new raw data of `rawSize` bytes for the chunk at `chunkOffset` (a picture put in
// its place): where it will lie, padded, and every check that it fits there.
[[nodiscard]] ChunkPlan PlanNewData(const MapState& state, const MapLayout& planned, FileOffset chunkOffset,
                                    std::int64_t rawSize, PlacementMethod method, const std::string& chunk);

// The same for a raw block of `rawSize` bytes of any class that `source` describes (its chunk
// offset -1 where it is no bitmap chunk's).
[[nodiscard]] ChunkPlan PlanRawBlock(const MapLayout& planned, const ChunkSource& source, std::int64_t rawSize,
                                     PlacementMethod method);

// Where a chunk's raw data comes from: bytes in memory, or a range of another file (a shared map)
// that the save copies into the new map, the kernel doing it where it can, without the bytes ever
// passing through memory.
struct RawSource {
  RawSource(std::span<const std::uint8_t> inMemory) : bytes(inMemory) {}  // not explicit: the usual source
  RawSource(OtherFile of, std::int64_t at) : file(std::move(of)), from(at) {}
  std::span<const std::uint8_t> bytes;
  std::optional<OtherFile> file;
  std::int64_t from = 0;
};

// Clears the chunk's copies from level 1 on (raw offsets FFFFFFFF, sizes 0; the Xbox's two, the
// PC's five): they point into the chain the chunk held, which is no longer where they say once its
// data moves or changes.
void ClearLevelCopies(ImageEdit& edit, FileOffset chunkOffset, MapKind kind);

// Points a reference whose raw offset is stored at `offsetField` at the plan's place; a bitmap
// chunk's (`chunkOffset`, else -1) has its level copies cleared too.
void PatchReference(ImageEdit& edit, const ChunkPlan& plan, FileOffset offsetField, FileOffset chunkOffset);

// After an insertion that `shifts` records: each of `moved` but those at a field in `repointed`
// (pointed at new data by the batch) set to where its bytes now lie.
void FollowInsertion(ImageEdit& edit, const std::vector<MovedReference>& moved, const OffsetShifts& shifts,
                     const std::vector<FileOffset>& repointed);

// The non-proper method's new image, built in place, its progress reported as the method reports it.
void PlaceNonProper(ImageEdit& edit, const ChunkPlan& plan, const RawSource& raw, PlacementProgress& progress);

// The proper method for the chunks of a batch at once, planned in order (each plan's `at` the
// index offset the one before left) with every chunk already patched and the image grown: the tag
// index and all tag data moved up once by all the padded sizes together, then each chunk's data
// (read by `raw`) written where the method run on each chunk in turn puts it, and the header's
// fields set. The same bytes as the method run on each in turn, with the tail moved once.
void PlaceProperTogether(ImageEdit& edit, const std::vector<ChunkPlan>& plans,
                         const std::function<RawSource(const ChunkPlan& plan)>& raw, PlacementProgress& progress);

// "Done 0x2A00 Bytes Have Been Added To testmap At 0x01C4A000 For The Raw Data Of ui\example
// Reflexive Number 2 Using The Non Proper Method!!!"
[[nodiscard]] std::string CompletionMessage(const ChunkPlan& plan, const std::string& mapName,
                                            const std::string& bitmapName, const std::string& chunkNumber);

// The same for any raw data: `rawOf` names it ("ui\example Reflexive Number 2").
[[nodiscard]] std::string CompletionMessageOf(const ChunkPlan& plan, const std::string& mapName, const std::string& rawOf);

// What a dry run reports for one chunk instead of its completion message.
[[nodiscard]] std::string DryRunMessage(const ChunkPlan& plan, const std::string& bitmapName,
                                        const std::string& chunkNumber);
[[nodiscard]] std::string DryRunMessageOf(const ChunkPlan& plan, const std::string& rawOf);

// The line that sums up a batch of `count` placements, each of `what` ("chunk", "raw block"),
// from `first` to `last`, adding `bytes`: "Internalized 3 chunks into testmap using the
// non-proper method: 0x1600 bytes added, the map grew from 11264 to 16896 bytes." (or what a dry
// run would do).
[[nodiscard]] std::string BatchSumMessage(std::size_t count, std::int64_t bytes, const ChunkPlan& first, const ChunkPlan& last,
                                          const std::string& what, const std::string& mapName, bool dryRun);

}  // namespace sablewren
