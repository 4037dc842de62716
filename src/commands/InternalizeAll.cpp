// Internalizing every chunk whose raw data lies in a shared map.
#include "commands/InternalizeAll.h"

#include <map>
#include <memory>
#include <vector>

#include "map/BitmapChunks.h"
#include "file/FileReason.h"
#include "map/ImageEdit.h"
#include "map/MapLayout.h"
#include "map/MapView.h"
#include "commands/InternalizeChunk.h"
#include "file/MapError.h"
#include "map/SharedMap.h"
#include "map/TagTable.h"

namespace sablewren {

namespace {

std::vector<ChunkRef> ChunksInSharedMaps(const MapState& state) {
  std::vector<ChunkRef> todo;
  for (const std::size_t k : BitmapEntries(state.tags, state.layout.tagCount)) {
    try {
      for (const ChunkFields& c : ReadChunkTable(state.mapBytes(), state.tags.tagMetaOffsets[k], state.layout.metaMagic)) {
        if (!c.rawOffset.internal()) todo.push_back({k, c.number});
      }
    } catch (const MapError& e) {
      throw MapError("Bitmap " + state.tags.NameOf(k) + ": " + e.what());
    }
  }
  return todo;
}

struct Range {
  FileOffset begin, end;
  [[nodiscard]] bool Overlaps(const Range& other) const { return begin < other.end && other.begin < end; }
  [[nodiscard]] bool Inside(FileOffset from, FileOffset to) const { return begin >= from && end <= to; }
};

// Whether the tag index and the name table came through a placement unchanged: untouched by the
// chunk patch and the header's fields, and wholly in a part of the map that stayed (or, for the
// proper method, the tag index wholly in the part that moved up).
bool TagTableKept(const MapState& before, const ChunkPlan& plan) {
  const Range entries{before.layout.tagIndexStart, before.layout.tagIndexEnd + MapIndex::kTagEntrySize};  // and the one behind
  const Range names{before.layout.namesOffset, before.tags.namesEnd};
  const Range writes[] = {{plan.chunkOffset + BitmapChunk::kRawOffset, plan.chunkOffset + BitmapChunk::kFieldsEnd},
                          {MapHeader::kFileSize, MapHeader::kFileSize + 4},
                          {MapHeader::kIndexOffset, MapHeader::kIndexOffset + 4}};
  for (const Range& written : writes) {
    if (written.Overlaps(entries) || written.Overlaps(names)) return false;
  }
  if (plan.method == PlacementMethod::Proper) {
    return entries.Inside(before.layout.indexOffset, before.layout.fileSize) && names.Inside(0, before.layout.indexOffset);
  }
  return entries.Inside(0, before.layout.fileSize) && names.Inside(0, before.layout.fileSize);
}

// The state's view of the map after a chunk was placed, as ReadMapView would read it afresh, but
// in time that does not grow with the tag count where nothing moved: the header and index values
// are read again, and the meta offsets follow the meta bias, since every tag's meta address is
// where it was. Where the tag table itself may have changed, it is read again.
void AdvanceMapView(MapState& state, const ChunkPlan& plan) {
  if (!TagTableKept(state, plan)) {
    StoreMapView(state, ReadMapView(state.mapBytes()));
    return;
  }
  const MapLayout layout = ReadMapLayout(state.mapBytes());
  const std::int64_t moved = plan.method == PlacementMethod::Proper ? plan.paddedSize : 0;
  if (layout.tagCount != state.layout.tagCount || layout.namesOffset != state.layout.namesOffset ||
      layout.tagIndexStart != state.layout.tagIndexStart + moved) {
    StoreMapView(state, ReadMapView(state.mapBytes()));
    return;
  }
  if (const std::int64_t shift = state.layout.metaMagic - layout.metaMagic; shift != 0) {
    for (std::int64_t& offset : state.tags.tagMetaOffsets) offset += shift;
  }
  state.layout = layout;
}

}  // namespace

CommandOutcome InternalizeAll(MapState& state, CommandHost& host, const std::string& sharedFolder,
                              PlacementMethod method, const SaveSteps& steps) {
  CheckSaveSteps(state, steps);
  const std::vector<ChunkRef> todo = ChunksInSharedMaps(state);
  if (todo.empty()) {
    host.Tell("Every bitmap of " + state.layout.mapName + " is already internal: there is nothing to internalize.");
    return CommandOutcome::NothingChanged;
  }
  if (method == PlacementMethod::Proper && host.Ask(kProperQuestion) != CommandAnswer::Yes) {
    return CommandOutcome::Declined;
  }

  SharedMaps sharedMaps(sharedFolder, state.mapStamp(), state.layout.kind);
  const std::vector<MapTable> tables = ReadMapTables(state.mapBytes(), state.layout, state.tags);
  std::vector<std::string> done;
  const ChunkRef* current = nullptr;
  InternalizeInOneSave(state, host, steps, [&](ImageEdit& edit) {
    ChunkPlan plan;
    bool mapChecked = false;
    // The proper method moves the tag index and tag data once for all chunks: each chunk is
    // planned and patched in turn, as if the chunks before it had been inserted.
    std::vector<ChunkPlan> inserts;
    std::vector<std::pair<const ChunkRef*, SharedMapFile*>> insertsFrom;
    for (const ChunkRef& chunk : todo) {
      current = &chunk;
      const std::string& bitmap = state.tags.NameOf(chunk.entry);
      const std::string number = std::to_string(chunk.number);
      // Located afresh: an earlier chunk of the batch may have been this one (a shared chunk table).
      const LocatedChunk located = LocateChunk(state, chunk, "the chunk");
      if (located.rawOffset.internal()) {
        // Two bitmap tags sharing one chunk table: an earlier step already brought it in.
        done.push_back("Bitmap " + bitmap + " reflexive number " + number +
                       " is already internal: it shares its chunk with a bitmap internalized before it. Skipped.");
        continue;
      }
      SharedMapFile& shared = sharedMaps.For(located.rawOffset.location());
      plan = PlanChunk(state, {located.offset, located.rawOffset, "the chunk", shared.length(), shared.path()}, method,
                       mapChecked);
      mapChecked = true;
      done.push_back(steps.dryRun ? DryRunMessage(plan, bitmap, number)
                                  : CompletionMessage(plan, state.layout.mapName, bitmap, number));
      if (method == PlacementMethod::Proper) {
        PatchChunk(edit, plan);
        state.layout.fileSize = plan.newFileSize;
        state.layout.indexOffset = plan.indexOffset + plan.paddedSize;
        inserts.push_back(plan);
        insertsFrom.emplace_back(&chunk, &shared);
        continue;
      }
      const auto progress = host.NewProgress();
      PatchChunk(edit, plan);
      // The save copies the data from the shared map: no chunk of the batch is held in memory.
      PlaceNonProper(edit, plan, RawSource(shared.AsOtherFile(), plan.source), *progress);
      host.Reached(CommandStage::ChunkPlaced);
      AdvanceMapView(state, plan);
    }
    if (!inserts.empty()) {
      const auto progress = host.NewProgress();
      std::size_t i = 0;
      PlaceProperTogether(edit, inserts, [&](const ChunkPlan& insert) {
        current = insertsFrom[i].first;
        return RawSource(insertsFrom[i++].second->AsOtherFile(), insert.source);
      }, *progress);
      FollowMovedTables(edit, tables, inserts.front().indexOffset, inserts.front().fileSize,
                        plan.newFileSize - inserts.front().fileSize);
      host.Reached(CommandStage::ChunkPlaced);
    }
    return plan.newFileSize;
  }, [&] {
    return current == nullptr ? std::string()
                              : "bitmap " + state.tags.NameOf(current->entry) + ", reflexive number " +
                                    std::to_string(current->number);
  });
  for (const std::string& message : done) host.Tell(message);
  return CommandOutcome::Done;
}

}  // namespace sablewren
