// Placing one chunk's raw data in the map image: the plan worked out and checked before anything
// changes, the chunk patch, the two methods (append at the end of the file, or insert in front of
// the tag index), and the completion message.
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
#include "map/MapTables.h"
#include "internalize/PlacementProgress.h"
#include "map/RawOffset.h"
#include "map/StructureBsps.h"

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

// What the proper method does with a structure BSP block behind the tag index, which the scenario
// gives by its file offset: the bitmaps' commands refuse to move it; the batch over every class
// moves it with the index and sets the scenario's offset of it (FollowMovedBspBlocks).
enum class BspBlocksBehind { Refused, Moved };

// The proper method's checks of the map as a whole: nothing addressed in front of the index whose
// address would move (a meta, a chunk table), nothing behind it that would move away from what
// points at it (raw data of any class, a BSP block unless `bsp` moves it), every table the map
// names by offset in front of it or followed (FollowMovedTables), and the BSP metas where they are known. A MapError names what would move or stay.
void RequireProperMethodFits(const MapState& state, BspBlocksBehind bsp);

// Reads the chunk's raw size and checks everything the placement needs: the rounding, the raw data
// inside the shared map, the grown map below 4 GiB, the new raw offset below 1 GiB, and for the
// proper method the index inside the file, nothing behind it that would not move with it and
// no meta or chunk table in front of it whose address would move (a walk over every chunk of the
// map, which a batch makes for its first chunk only: `mapChecked` says it was made). A MapError names what is wrong.
[[nodiscard]] ChunkPlan PlanChunk(const MapState& state, const ChunkSource& source, PlacementMethod method,
                                  bool mapChecked = false);

// The same for new raw data of `rawSize` bytes for the chunk at `chunkOffset` (a picture put in
// its place): where it will lie, padded, and every check that it fits there.
[[nodiscard]] ChunkPlan PlanNewData(const MapState& state, FileOffset chunkOffset, std::int64_t rawSize,
                                    PlacementMethod method, const std::string& chunk, bool mapChecked = false);

// The same for a raw block of `rawSize` bytes of any class that `source` describes (its chunk
// offset -1 where it is no bitmap chunk's); the proper method's checks of the whole map are the
// caller's (RequireProperMethodFits).
[[nodiscard]] ChunkPlan PlanRawBlock(const MapState& state, const ChunkSource& source, std::int64_t rawSize,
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

// Points the chunk at its new place: its level copies cleared, raw offset `at`.
void PatchChunk(ImageEdit& edit, const ChunkPlan& plan);

// Points a reference whose raw offset is stored at `offsetField` at the plan's place; a bitmap
// chunk's (`chunkOffset`, else -1) has its level copies cleared too.
void PatchReference(ImageEdit& edit, const ChunkPlan& plan, FileOffset offsetField, FileOffset chunkOffset);

// After the proper method moved everything from `indexOffset` on up by `inserted` bytes: the
// scenario's offset of each BSP block among `blocks` that lay there follows it.
void FollowMovedBspBlocks(ImageEdit& edit, const std::vector<StructureBsp>& blocks, FileOffset indexOffset,
                          std::int64_t inserted);

// After the proper method moved everything from `indexOffset` to `fileSize` up by `inserted` bytes:
// the offset that names each table among `tables` (ReadMapTables, of the map before the move)
// that lay there is set to its new place. Tables the method refuses to move are left to its checks.
void FollowMovedTables(ImageEdit& edit, const std::vector<MapTable>& tables, FileOffset indexOffset, std::int64_t fileSize,
                       std::int64_t inserted);

// The new image of each method, built in place, its progress reported as the method reports it.
void PlaceNonProper(ImageEdit& edit, const ChunkPlan& plan, const RawSource& raw, PlacementProgress& progress);
void PlaceProper(ImageEdit& edit, const ChunkPlan& plan, const RawSource& raw, PlacementProgress& progress);

// The proper method for the chunks of a batch at once, planned in order (each plan's `at` the
// index offset the one before left) with every chunk already patched and the image grown: the tag
// index and all tag data moved up once by all the padded sizes together, then each chunk's data
// (read by `raw`) written where the method run on each chunk in turn puts it, and the header's
// fields set. The same bytes as PlaceProper on each in turn, with the tail moved once.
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

}  // namespace sablewren
