// One batch of placements, whatever names them (one chunk, every bitmap, the classes, an import's
// pictures): each block planned in turn against the change's own layout as the blocks before it
// leave it, its references pointed at its place, and every block's data placed at the end:
// appended one after another, or (the proper method) inserted in front of the tag index together,
// the index and all tag data moved up once, the insertion recorded in the change's shifts and every
// reference the map as read holds to the moved bytes moved with them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internalize/Placement.h"
#include "internalize/PlacementProgress.h"
#include "map/ImageEdit.h"
#include "map/MapLayout.h"
#include "map/MapState.h"
#include "map/OffsetShifts.h"

namespace sablewren {

class Placer {
 public:
  // Plans against `layout` and records insertions in `shifts` (a change's), edits through `edit`.
  Placer(const MapState& state, ImageEdit& edit, MapLayout& layout, OffsetShifts& shifts, PlacementMethod method)
      : state_(state), edit_(edit), layout_(layout), shifts_(shifts), method_(method) {}
  Placer(const Placer&) = delete;
  Placer& operator=(const Placer&) = delete;

  // The proper method's checks of the whole map as read (RequireProperMethodFits), made once:
  // by the first plan that inserts, or before it when a command asks first.
  void RequireFits();

  // A block of `rawSize` bytes copied from the shared map `source` names, or new data for the chunk
  // at `chunkOffset`: planned (PlanRawBlock, PlanNewData) where the blocks planned before it leave
  // the map, and kept to be placed, its bytes read then by `raw`. The change's layout is left as
  // the block's placing will leave it.
  ChunkPlan PlanCopy(const ChunkSource& source, std::int64_t rawSize, std::function<RawSource()> raw);
  ChunkPlan PlanNew(FileOffset chunkOffset, std::int64_t rawSize, const std::string& chunk, std::function<RawSource()> raw);

  // The reference whose raw offset is stored at `offsetField` pointed at the plan's place (a bitmap
  // chunk's, at `chunkOffset`, else -1, has its level copies cleared).
  void Repoint(const ChunkPlan& plan, FileOffset offsetField, FileOffset chunkOffset);

  // `size` bytes (read by `raw`) written over the old data at `at` of the map as read, zero up to
  // `room`: a picture put where the data of its chunk (at `chunkOffset`) was, its level copies
  // cleared.
  void KeepInPlace(FileOffset chunkOffset, FileOffset at, std::int64_t size, std::int64_t room,
                   std::function<RawSource()> raw);

  // Every kept block's data placed, each with a progress of its own (`placed` called after each
  // placement), and what the insertion moved followed; then the batch holds nothing more.
  void Place(const std::function<std::unique_ptr<PlacementProgress>()>& newProgress, const std::function<void()>& placed);

 private:
  struct Kept {
    std::optional<ChunkPlan> plan;  // none: written in place at `at`
    FileOffset at = 0;
    std::int64_t size = 0;
    std::int64_t room = 0;
    std::function<RawSource()> raw;
  };

  ChunkPlan Keep(ChunkPlan plan, std::function<RawSource()> raw);
  // The chunk's level copies were cleared: the insertion leaves them so.
  void LevelCopiesCleared(FileOffset chunkOffset);

  const MapState& state_;
  ImageEdit& edit_;
  MapLayout& layout_;
  OffsetShifts& shifts_;
  PlacementMethod method_;
  std::optional<std::vector<MovedReference>> moved_;  // once the map was checked for the proper method
  const MovedReference* furthest_ = nullptr;          // the raw data among them that lies furthest on
  std::vector<Kept> kept_;
  std::vector<FileOffset> repointed_;
};

}  // namespace sablewren
