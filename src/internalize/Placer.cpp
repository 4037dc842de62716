// One batch of placements.
#include "internalize/Placer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "file/MapError.h"
#include "map/MapFault.h"
#include "map/RawOffset.h"

namespace sablewren {

void Placer::RequireFits() {
  // A filled moved_ marks the check as done, so later plans of the batch return here without
  // walking the map again.
  if (method_ != PlacementMethod::Proper || moved_) return;
  moved_ = RequireProperMethodFits(state_);
  for (const MovedReference& r : *moved_) {
    // Only raw offsets carry the 1 GiB limit, and checking the furthest one covers the rest. The
    // pointer goes into moved_, which must not be refilled or resized afterwards.
    if (r.locationBits && (!furthest_ || r.position > furthest_->position)) furthest_ = &r;
  }
}

ChunkPlan Placer::PlanCopy(const ChunkSource& source, std::int64_t rawSize, std::function<RawSource()> raw) {
  RequireFits();
  return Keep(PlanRawBlock(layout_, source, rawSize, method_), std::move(raw));
}

ChunkPlan Placer::PlanNew(FileOffset chunkOffset, std::int64_t rawSize, const std::string& chunk,
                          std::function<RawSource()> raw) {
  RequireFits();
  return Keep(PlanNewData(state_, layout_, chunkOffset, rawSize, method_, chunk), std::move(raw));
}

ChunkPlan Placer::Keep(ChunkPlan plan, std::function<RawSource()> raw) {
  // The next block is planned against this layout, so plans must be kept in the order they are
  // made.
  layout_.fileSize = plan.newFileSize;
  if (plan.method == PlacementMethod::Proper) {
    layout_.indexOffset = plan.indexOffset + plan.paddedSize;
    // What moves up with the index must still be named by a raw offset of this map.
    const std::int64_t inserted = layout_.indexOffset - state_.layout.indexOffset;
    // The growth is summed over the batch: with the index read at 0x1000 and two padded blocks of
    // 0x200, the index stands at 0x1400 and inserted is 0x400.
    if (furthest_ && furthest_->position + inserted >= RawOffset::kFirstShared) {
      throw MapError("The proper method would move " + furthest_->what + " from " + HexOffset(furthest_->position) + " to " +
                     HexOffset(furthest_->position + inserted) +
                     ", beyond 1 GiB, where a raw offset names a shared map instead of this map.");
    }
  }
  kept_.push_back({plan, plan.at, plan.rawSize, plan.paddedSize, std::move(raw)});
  return plan;
}

void Placer::Repoint(const ChunkPlan& plan, FileOffset offsetField, FileOffset chunkOffset) {
  PatchReference(edit_, plan, offsetField, chunkOffset);
  // Recorded so that FollowInsertion does not overwrite the new offset with the old data's shifted
  // one.
  repointed_.push_back(offsetField);
  if (chunkOffset >= 0) LevelCopiesCleared(chunkOffset);
}

void Placer::LevelCopiesCleared(FileOffset chunkOffset) {
  // Starts at 1 because level 0 is the chunk's own raw offset; two copies give the fields at
  // kRawOffset + 4 and + 8.
  for (int k = 1; k <= state_.layout.fields().levelCopies; ++k) repointed_.push_back(chunkOffset + BitmapChunk::kRawOffset + 4 * k);
}

void Placer::KeepInPlace(FileOffset chunkOffset, FileOffset at, std::int64_t size, std::int64_t room,
                         std::function<RawSource()> raw) {
  ClearLevelCopies(edit_, chunkOffset, state_.layout.kind);
  LevelCopiesCleared(chunkOffset);
  kept_.push_back({std::nullopt, at, size, room, std::move(raw)});
}

void Placer::Place(const std::function<std::unique_ptr<PlacementProgress>()>& newProgress, const std::function<void()>& placed) {
  std::vector<ChunkPlan> inserts;
  std::vector<const Kept*> inserted;
  for (const Kept& k : kept_) {
    if (k.plan && k.plan->method == PlacementMethod::Proper) {
      inserts.push_back(*k.plan);
      inserted.push_back(&k);
    }
  }
  // Recorded before the loop below, whose Shifted call needs it. Plans chain, so last new size
  // minus first old size is the whole growth.
  if (!inserts.empty()) shifts_.Insert(state_.layout.indexOffset, inserts.back().newFileSize - inserts.front().fileSize);
  for (const Kept& k : kept_) {
    if (!k.plan) {
      // Over the old bytes, which an insertion may have moved up.
      const RawSource raw = k.raw();
      const FileOffset at = shifts_.Shifted(k.at);
      if (raw.file) {
        edit_.CopyIn(at, k.size, *raw.file, raw.from);
        // Zeroes what the new data leaves of the room: 1000 bytes in a room of 1536 clear 536.
        edit_.ZerosAt(at + k.size, k.room - k.size);
      } else {
        edit_.Keep(k.at, k.room);
        std::memcpy(edit_.image().data() + k.at, raw.bytes.data(), static_cast<std::size_t>(k.size));
        std::memset(edit_.image().data() + k.at + k.size, 0, static_cast<std::size_t>(k.room - k.size));
      }
    } else if (k.plan->method == PlacementMethod::NonProper) {
      PlaceNonProper(edit_, *k.plan, k.raw(), *newProgress());
      placed();
    }
  }
  if (!inserts.empty()) {
    std::size_t i = 0;
    // The callback ignores its plan and counts instead, so it relies on being called once per
    // plan, in order.
    PlaceProperTogether(edit_, inserts, [&](const ChunkPlan&) { return inserted[i++]->raw(); }, *newProgress());
    FollowInsertion(edit_, *moved_, shifts_, repointed_);
    placed();
  }
  // Placed: nothing of the batch is held up to its save.
  std::vector<Kept>().swap(kept_);
  // Swapping releases the memory too, which clear() would not; FollowInsertion has to have read
  // the list by now.
  std::vector<FileOffset>().swap(repointed_);
}

}  // namespace sablewren
