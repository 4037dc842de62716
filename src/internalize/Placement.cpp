// Placing one chunk's raw data in the map image.
#include "internalize/Placement.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <set>

#include "map/BitmapChunks.h"
#include "file/FileReason.h"
#include "text/HandleRounded.h"
#include "text/HandleToHex.h"
#include "map/ImageAccess.h"
#include "file/MapError.h"
#include "map/MapFault.h"
#include "map/MapCheck.h"
#include "map/MapLayout.h"
#include "map/MapTables.h"
#include "map/RawReferences.h"
#include "map/SharedMap.h"
#include "map/StructureBsps.h"
#include "map/Signature.h"
#include "map/TagTable.h"

namespace sablewren {

namespace {

constexpr std::int64_t kCopyBlock = std::int64_t{1} << 20;
constexpr std::int64_t kLargestMap = std::int64_t{1} << 32;  // the header's 32-bit file size

// The raw data at `target`, then zero bytes up to paddedSize; PB1 counts each byte.
void WriteRaw(std::uint8_t* target, const ChunkPlan& plan, std::span<const std::uint8_t> raw,
              PlacementProgress& progress) {
  for (std::int64_t done = 0; done < plan.rawSize;) {
    const std::int64_t block = std::min(kCopyBlock, plan.rawSize - done);
    std::memcpy(target + done, raw.data() + done, static_cast<std::size_t>(block));
    done += block;
    progress.Reached(done - 1);
  }
  if (plan.paddedSize > plan.rawSize) {  // an empty chunk has no bytes to write, nor a place for them
    std::memset(target + plan.rawSize, 0, static_cast<std::size_t>(plan.paddedSize - plan.rawSize));
  }
  progress.Finish(plan.paddedSize);
}

// The proper method moves everything from the index to the end of the file up, and every meta
// address with it (the meta bias follows the index offset). A tag's meta or a chunk table in front
// of the index would stay where it is while its address moved on; a block of data that the index
// lies inside would be torn in two. What lies behind the index and is pointed at by file offset
// moves, and the offset with it.
class ProperMethodReach {
 public:
  explicit ProperMethodReach(const MapState& state)
      : state_(state), index_("the tag index at " + HexOffset(state.layout.indexOffset)) {}

  std::vector<MovedReference> Run() {
    RequireMetasBehind();
    Bsps();
    Bitmaps();
    OtherClasses();
    Tables();
    return std::move(moved_);
  }

 private:
  static constexpr const char* kUseNonProper = " Use the non-proper method for this map.";

  void RequireMetasBehind() const {
    for (std::int64_t k = 0; k < state_.layout.tagCount; ++k) {
      if (!state_.tags.tagHasMeta[static_cast<std::size_t>(k)]) continue;  // its meta, if any, is in a BSP block
      const FileOffset meta = state_.tags.tagMetaOffsets[static_cast<std::size_t>(k)];
      if (meta < state_.layout.indexOffset) {
        throw MapError("The proper method would move the address of the meta of tag " +
                       state_.tags.NameOf(static_cast<std::size_t>(k)) + " away from its bytes, which lie at " +
                       HexOffset(meta) + ", in front of " + index_ + ", and would not move." + kUseNonProper);
      }
    }
  }

  // The scenario gives its BSP blocks by file offset.
  void Bsps() {
    for (const StructureBsp& block : ReadStructureBsps(state_.mapBytes(), state_.layout, state_.tags, state_.layout.fileSize)) {
      const std::string what = "structure BSP block " + std::to_string(block.number) + " of the scenario";
      if (block.offset < state_.layout.indexOffset && block.offset + block.size > state_.layout.indexOffset) {
        throw MapError("The proper method would move part of " + what + ", which lies at " + HexOffset(block.offset) +
                       " across " + index_ + ", away from the rest of it." + kUseNonProper);
      }
      if (block.offset >= state_.layout.indexOffset) {
        moved_.push_back({block.element + ScenarioMeta::kBspOffset, block.offset, std::nullopt, what});
      }
    }
  }

  // Whether the bytes at `position` of this map lie where the method moves them.
  [[nodiscard]] bool Moves(std::int64_t position) const {
    return position >= state_.layout.indexOffset && position < state_.layout.fileSize;
  }

  void Moved(FileOffset field, RawOffset rawOffset, const std::string& what) {
    if (!seen_.insert(field).second) return;
    moved_.push_back({field, rawOffset.position(), static_cast<std::uint32_t>(rawOffset.stored() & ~(RawOffset::kFirstShared - 1)), what});
  }

  // A reference to `size` bytes at `rawOffset` (size unknown: its first byte stands for it).
  void Reference(FileOffset field, RawOffset rawOffset, std::optional<std::int64_t> size, const std::function<std::string()>& what) {
    if (!rawOffset.internal()) return;
    const std::int64_t position = rawOffset.position();
    const std::int64_t bytes = size.value_or(1);
    if (bytes > 0 && position < state_.layout.indexOffset && position + bytes > state_.layout.indexOffset) {
      throw MapError("The proper method would move part of " + what() + ", which lies at " + HexOffset(position) +
                     " across " + index_ + ", away from the rest of it." + kUseNonProper);
    }
    if (Moves(position)) Moved(field, rawOffset, what());
  }

  // Every chunk's data; where it moves, its level-of-detail pointers past the first that point at
  // bytes that move too (its chain's, or on the PC their own streams) move with it. Those of a
  // chunk whose data stays are not followed: nothing reads them as this chunk's data.
  void Bitmaps() {
    for (const std::size_t k : BitmapEntries(state_.tags, state_.layout.tagCount)) {
      const std::int64_t count = ReadCheckedChunkCount(state_.mapBytes(), state_.tags.tagMetaOffsets[k], state_.layout.metaMagic);
      const FileOffset table = ChunkOffsetOf(state_.mapBytes(), state_.tags.tagMetaOffsets[k], state_.layout.metaMagic, 1);
      if (count > 0 && table < state_.layout.indexOffset) {
        throw MapError("The proper method would move the address of the chunk table of bitmap " + state_.tags.NameOf(k) +
                       " away from its bytes, which lie at " + HexOffset(table) + ", in front of " + index_ +
                       ", and would not move." + kUseNonProper);
      }
      for (const ChunkFields& c : ReadChunkTable(state_.mapBytes(), state_.tags.tagMetaOffsets[k], state_.layout.metaMagic)) {
        const auto what = [&] {
          return "the raw data of bitmap " + state_.tags.NameOf(k) + ", reflexive number " + std::to_string(c.number);
        };
        Reference(c.offset + BitmapChunk::kRawOffset, c.rawOffset, c.rawSize, what);
        if (!c.rawOffset.internal() || !Moves(c.rawOffset.position())) continue;
        for (int level = 1; level <= state_.layout.fields().levelCopies; ++level) {
          const FileOffset field = c.offset + BitmapChunk::kRawOffset + 4 * level;
          const auto value = static_cast<std::uint32_t>(Load4Value(state_.mapBytes(), field));
          const RawOffset copy(value, state_.layout.self);
          if (value != 0xFFFFFFFF && copy.internal() && Moves(copy.position())) Moved(field, copy, what());
        }
      }
    }
  }

  // The raw data of the other classes, which appending may have put behind the index.
  void OtherClasses() {
    const RawClassSet others = RawClassSet().set().reset(static_cast<std::size_t>(RawClass::Bitmap));
    std::vector<RawReference> references;
    try {
      references = ReadRawReferences(state_.mapBytes(), state_.layout, state_.tags, others);
    } catch (const MapError& e) {
      throw MapError("The proper method would move everything behind " + index_ +
                     ", and what this map's raw references point at cannot be read: " + e.what() + kUseNonProper);
    }
    for (const RawReference& r : references) {
      Reference(r.offsetField, r.rawOffset, r.size, [&] {
        return "the raw data of " + std::string(NameOf(r.rawClass())) + " " + state_.tags.NameOf(r.entry) + ", " + r.Field();
      });
    }
  }

  // Every table the map names by its file offset: in front of the index, or behind it where its
  // offset follows it; one the method may not move (the tag names, the PC's tables), or would
  // split, is refused by name.
  void Tables() {
    const FileOffset index = state_.layout.indexOffset;
    for (const MapTable& table : ReadMapTables(state_.mapBytes(), state_.layout, state_.tags)) {
      if (table.end() <= index) continue;
      if (table.begin < index) {
        throw MapError("The proper method would split " + table.name + " (" + std::to_string(table.size) + " bytes at " +
                       HexOffset(table.begin) + "), which " + (table.plural ? "run" : "runs") + " into " + index_ +
                       ": its bytes from the index on would move away from the rest." + kUseNonProper);
      }
      if (table.behindIndex == TableBehindIndex::Refused) {
        throw MapError("The proper method would move " + table.name + " at " + HexOffset(table.begin) + ", which " +
                       (table.plural ? "lie" : "lies") + " behind " + index_ + ", away from where " + table.namedBy +
                       " points." + kUseNonProper);
      }
      if (table.begin < state_.layout.fileSize) moved_.push_back({table.offsetField, table.begin, std::nullopt, table.name});
    }
  }

  const MapState& state_;
  const std::string index_;
  std::vector<MovedReference> moved_;
  std::set<FileOffset> seen_;  // a chunk table two bitmaps share is one
};

// Where this map keeps its BSP metas must be known: a map whose scenario's list cannot be read, or
// an sbsp or ltmp entry whose meta no structure BSP block holds, may keep them anywhere, in front
// of the index among them.
void RequireBspMetasKnown(const MapState& state) {
  const std::string index = "the tag index at " + HexOffset(state.layout.indexOffset);
  // A map whose BSP metas may lie anywhere (its scenario's list unknown) cannot be said to keep them in front.
  if (BspMetasUnknown(state.mapBytes(), state.layout, state.tags)) {
    throw MapError("The proper method would move everything behind " + index +
                   ", and where this map keeps its structure BSP's metas is not known. Use the non-proper method for this map.");
  }
  const std::vector<std::size_t> withoutMeta = BspEntriesWithoutMeta(state.mapBytes(), state.layout, state.tags);
  if (!withoutMeta.empty()) {
    const bool one = withoutMeta.size() == 1;
    throw MapError("The proper method would move everything behind " + index + ", and where " + BspTagsNamed(state.tags, withoutMeta) +
                   (one ? " keeps its meta" : " keep their metas") + " is not known: no structure BSP block in the map holds " +
                   (one ? "it" : "them") + ". Use the non-proper method for this map.");
  }
}

}  // namespace

namespace {

// The raw size brought up to whole blocks of 512 bytes.
void PadPlan(ChunkPlan& plan, const std::string& chunk) {
  try {
    plan.paddedSize = static_cast<std::int64_t>(RoundToMultiple(static_cast<double>(plan.rawSize), 512, 1));
  } catch (const RoundingError& e) {
    throw MapError("The raw size of " + chunk + ", " + std::to_string(plan.rawSize) +
                   " bytes, cannot be rounded to whole blocks of 512 bytes (" + e.what() + ").");
  }
}

// The new place and every check that the padded data fits there (see PlanChunk).
void CompletePlan(ChunkPlan& plan) {
  const PlacementMethod method = plan.method;
  plan.newFileSize = plan.fileSize + plan.paddedSize;
  if (plan.newFileSize >= kLargestMap) {
    throw MapError("The map would grow to " + std::to_string(plan.newFileSize) +
                   " bytes, more than the 4 GiB a map's header can give as its size.");
  }
  if (plan.indexOffset > plan.fileSize) {
    throw MapDamaged("its header gives the index offset " + HexOffset(plan.indexOffset) +
                     ", past its own file size " + HexOffset(plan.fileSize));
  }
  plan.at = method == PlacementMethod::NonProper ? plan.fileSize : plan.indexOffset;
  if (plan.at >= RawOffset::kFirstShared) {
    throw MapError("The raw data would be placed at offset " + HexOffset(plan.at) +
                   ", beyond 1 GiB, where a raw offset names a shared map instead of this map.");
  }
}

ChunkPlan StartPlan(const MapLayout& planned, FileOffset chunkOffset, RawOffset rawOffset, PlacementMethod method) {
  ChunkPlan plan;
  plan.kind = planned.kind;
  plan.method = method;
  plan.chunkOffset = chunkOffset;
  plan.rawOffset = rawOffset;
  plan.source = rawOffset.position();
  plan.fileSize = planned.fileSize;
  plan.indexOffset = planned.indexOffset;
  return plan;
}

// The copy of `rawSize` bytes from the shared map `source` names, which must hold them.
ChunkPlan PlanCopy(const MapLayout& planned, const ChunkSource& source, std::int64_t rawSize, PlacementMethod method) {
  ChunkPlan plan = StartPlan(planned, source.chunkOffset, source.rawOffset, method);
  plan.rawSize = rawSize;
  PadPlan(plan, source.chunk);
  if (plan.source + plan.rawSize > source.sharedLength) {
    throw MapError(RawDataOutside(source.chunk, plan.source, plan.rawSize, source.sharedPath, source.sharedLength) +
                   ": it is not the right shared map, or it is damaged.");
  }
  CompletePlan(plan);
  return plan;
}

}  // namespace

std::vector<MovedReference> RequireProperMethodFits(const MapState& state) {
  std::vector<MovedReference> moved = ProperMethodReach(state).Run();
  RequireBspMetasKnown(state);
  // Other maps point into a shared map's raw data by its place, and their references cannot be
  // moved with it: a shared map keeps all of it in front of the index.
  if (state.layout.shared()) {
    for (const MovedReference& r : moved) {
      if (!r.locationBits) continue;  // a BSP block, which only the map's own scenario points at
      throw MapError("The proper method would move " + r.what + ", which lies at " + HexOffset(r.position) +
                     ", behind the tag index at " + HexOffset(state.layout.indexOffset) + " of " +
                     SharedMapName(state.layout.self) + ", a shared map: the maps that read it point at it where it lies. "
                     "Use the non-proper method for this map.");
    }
  }
  return moved;
}

ChunkPlan PlanChunk(const MapState& state, const MapLayout& planned, const ChunkSource& source, PlacementMethod method) {
  return PlanCopy(planned, source, Load4Value(state.mapBytes(), source.chunkOffset + BitmapChunk::kRawSize), method);
}

ChunkPlan PlanNewData(const MapState& state, const MapLayout& planned, FileOffset chunkOffset, std::int64_t rawSize,
                      PlacementMethod method, const std::string& chunk) {
  ChunkPlan plan = StartPlan(planned, chunkOffset,
                             RawOffset(Load4Value(state.mapBytes(), chunkOffset + BitmapChunk::kRawOffset), state.layout.self),
                             method);
  plan.rawSize = rawSize;
  PadPlan(plan, chunk);
  CompletePlan(plan);
  return plan;
}

ChunkPlan PlanRawBlock(const MapLayout& planned, const ChunkSource& source, std::int64_t rawSize, PlacementMethod method) {
  return PlanCopy(planned, source, rawSize, method);
}

void ClearLevelCopies(ImageEdit& edit, FileOffset chunkOffset, MapKind kind) {
  const int copies = FieldsOf(kind).levelCopies;
  for (int k = 1; k <= copies; ++k) edit.Write4Hex("FFFFFFFF", chunkOffset + BitmapChunk::kRawOffset + 4 * k);
  for (int k = 1; k <= copies; ++k) edit.Write4Hex("00000000", chunkOffset + BitmapChunk::kRawSize + 4 * k);
}

void PatchReference(ImageEdit& edit, const ChunkPlan& plan, FileOffset offsetField, FileOffset chunkOffset) {
  if (chunkOffset >= 0) ClearLevelCopies(edit, chunkOffset, plan.kind);
  edit.Store4Value(offsetField, plan.at);
}

void FollowInsertion(ImageEdit& edit, const std::vector<MovedReference>& moved, const OffsetShifts& shifts,
                     const std::vector<FileOffset>& repointed) {
  std::vector<FileOffset> skipped = repointed;
  std::sort(skipped.begin(), skipped.end());
  for (const MovedReference& r : moved) {
    if (std::binary_search(skipped.begin(), skipped.end(), r.field)) continue;
    edit.Store4Value(r.field, r.locationBits.value_or(0) | shifts.Shifted(r.position));
  }
}

void PlaceNonProper(ImageEdit& edit, const ChunkPlan& plan, const RawSource& raw, PlacementProgress& progress) {
  progress.Reset();
  progress.Start(plan.paddedSize);
  progress.Show();
  if (raw.file) {
    // Copied by the save from the shared map: the image does not grow for it.
    edit.CopyIn(plan.fileSize, plan.rawSize, *raw.file, raw.from);
    edit.ZerosAt(plan.fileSize + plan.rawSize, plan.paddedSize - plan.rawSize);
    progress.Finish(plan.paddedSize);
  } else {
    edit.Grow(static_cast<std::size_t>(plan.newFileSize));
    edit.Keep(plan.fileSize, plan.paddedSize);
    WriteRaw(edit.image().data() + plan.fileSize, plan, raw.bytes, progress);
  }
  edit.Store4Value(MapHeader::kFileSize, plan.newFileSize);
}

namespace {

// The tag index and all tag data moved up by the inserted bytes, which the save does from the
// file: PB1 shows it as one step.
void MoveIndexUp(ImageEdit& edit, const ChunkPlan& first, std::int64_t inserted, std::span<std::uint8_t>& gap,
                 PlacementProgress& progress) {
  const std::int64_t moving = first.fileSize - first.indexOffset;  // the tag index and all tag data
  progress.Start(moving);
  gap = edit.Insert(first.indexOffset, inserted, first.fileSize);
  progress.Finish(moving);
}

// One chunk's data into the insertion's gap, which begins at `first`'s place: its bytes written
// there, or the save's copy from the shared map recorded (the gap holds zeros, as its padding).
void FillGap(ImageEdit& edit, std::span<std::uint8_t> gap, const ChunkPlan& first, const ChunkPlan& plan,
             const RawSource& raw, PlacementProgress& progress) {
  if (raw.file) {
    edit.CopyIn(plan.at, plan.rawSize, *raw.file, raw.from);
    progress.Finish(plan.paddedSize);
    return;
  }
  WriteRaw(gap.data() + (plan.at - first.at), plan, raw.bytes, progress);
}

}  // namespace

void PlaceProperTogether(ImageEdit& edit, const std::vector<ChunkPlan>& plans,
                         const std::function<RawSource(const ChunkPlan& plan)>& raw, PlacementProgress& progress) {
  if (plans.empty()) return;
  const ChunkPlan& first = plans.front();
  const ChunkPlan& last = plans.back();
  std::span<std::uint8_t> gap;
  MoveIndexUp(edit, first, last.newFileSize - first.fileSize, gap, progress);
  for (const ChunkPlan& plan : plans) {
    progress.Reset();
    progress.Start(plan.paddedSize);
    FillGap(edit, gap, first, plan, raw(plan), progress);
  }
  edit.Store4Value(MapHeader::kFileSize, last.newFileSize);
  edit.Store4Value(MapHeader::kIndexOffset, last.indexOffset + last.paddedSize);
}

std::string CompletionMessage(const ChunkPlan& plan, const std::string& mapName, const std::string& bitmapName,
                              const std::string& chunkNumber) {
  return CompletionMessageOf(plan, mapName, bitmapName + " Reflexive Number " + chunkNumber);
}

std::string CompletionMessageOf(const ChunkPlan& plan, const std::string& mapName, const std::string& rawOf) {
  const bool proper = plan.method == PlacementMethod::Proper;
  return "Done 0x" + DecToHex(static_cast<double>(plan.paddedSize)) + " Bytes Have Been Added To " + mapName +
         " At 0x" + SwapHex(SwapHex(DecToHex(static_cast<double>(plan.at)))) + " For The Raw Data Of " + rawOf +
         (proper ? " Using The Proper Method!!!" : " Using The Non Proper Method!!!");
}

std::string DryRunMessage(const ChunkPlan& plan, const std::string& bitmapName, const std::string& chunkNumber) {
  return DryRunMessageOf(plan, bitmapName + " reflexive number " + chunkNumber);
}

std::string BatchSumMessage(std::size_t count, std::int64_t bytes, const ChunkPlan& first, const ChunkPlan& last,
                            const std::string& what, const std::string& mapName, bool dryRun) {
  const std::string counted = std::to_string(count) + " " + what + (count == 1 ? "" : "s");
  const std::string method = first.method == PlacementMethod::Proper ? "proper" : "non-proper";
  return (dryRun ? "Would internalize " : "Internalized ") + counted + " into " + mapName + " using the " + method +
         " method: 0x" + DecToHex(static_cast<double>(bytes)) +
         (dryRun ? " bytes would be added, the map would grow from " : " bytes added, the map grew from ") +
         std::to_string(first.fileSize) + " to " + std::to_string(last.newFileSize) + " bytes.";
}

std::string DryRunMessageOf(const ChunkPlan& plan, const std::string& rawOf) {
  return "Would add 0x" + DecToHex(static_cast<double>(plan.paddedSize)) + " bytes at " + HexOffset(plan.at) +
         " for the raw data of " + rawOf + " (" + SharedMapName(plan.rawOffset.location()) + " bytes " + HexOffset(plan.source) +
         " to " + HexOffset(plan.source + plan.rawSize) + ") using the " +
         (plan.method == PlacementMethod::Proper ? "proper" : "non-proper") + " method; the map would grow from " +
         std::to_string(plan.fileSize) + " to " + std::to_string(plan.newFileSize) + " bytes.";
}

}  // namespace sablewren
