// Internalizing every chunk whose raw data lies in a shared map.
#include "InternalizeAll.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "BitmapChunks.h"
#include "FileReason.h"
#include "ImageAccess.h"
#include "ImageEdit.h"
#include "InternalizeCommand.h"
#include "MapError.h"
#include "MapView.h"
#include "RawLocation.h"
#include "SharedMapChoice.h"
#include "SharedMapFile.h"
#include "TagTable.h"

namespace {

// Brings in every chunk that lies in a shared map as one change: all are saved together or none
// is. The chunks are listed first, then each is planned, patched and placed in turn through a
// single ImageEdit, with the map state refreshed after each one because the next is located
// through it. The map is saved once after the last chunk, and the completion messages wait until
// that save has gone through. A MapError on the way undoes the chunks already placed.
struct ChunkToDo {
  std::size_t entry;  // tag index entry of the bitmap
  std::int64_t number;
};

// Keeps entry and number rather than file offsets, since offsets go stale once a placement moves
// the tag data.
std::vector<ChunkToDo> ChunksInSharedMaps(const MapState& state) {
  std::vector<ChunkToDo> todo;
  for (const std::size_t k : BitmapEntries(state.tagClasses, state.tagCount)) {
    try {
      for (const ChunkFields& c : ReadChunkTable(state.mapBytes, state.tagMetaOffsets[k], state.metaMagic)) {
        if (LocationOf(c.rawOffset) != RawLocation::Internal) todo.push_back({k, c.number});
      }
    } catch (const MapError& e) {
      // tagNames runs one ahead of the tag index: the name of entry k is at k + 1.
      throw MapError("Bitmap " + state.tagNames[k + 1] + ": " + e.what());
    }
  }
  return todo;
}

}  // namespace

CommandOutcome InternalizeAll(MapState& state, WindowOperations& window, const std::string& sharedFolder,
                              PlacementMethod method, const SaveSteps& steps) {
  CheckSaveSteps(state, steps);
  const std::vector<ChunkToDo> todo = ChunksInSharedMaps(state);
  if (todo.empty()) {
    window.ShowMessage("Every bitmap of " + state.mapName + " is already internal: there is nothing to internalize.",
                       MessageButtons::Ok);
    return CommandOutcome::NothingChanged;
  }
  // Asked once for the whole run and before any edit, so declining leaves nothing to undo.
  if (method == PlacementMethod::Proper &&
      window.ShowMessage(kProperQuestion, MessageButtons::YesNo) != MessageAnswer::Yes) {
    return CommandOutcome::Declined;
  }

  std::map<std::string, std::unique_ptr<SharedMapFile>> sharedMaps;  // each opened once
  std::vector<std::string> done;
  {
    ImageEdit edit(state.mapBytes);
    // The chunk being worked on, for the error text; null once the loop is over, when a failure
    // concerns the save and not one chunk.
    const ChunkToDo* current = nullptr;
    try {
      // Outlives the loop because the save needs the last chunk's newFileSize. The first listed
      // chunk is never skipped, as nothing has been placed before it, so the plan is always filled
      // by then.
      ChunkPlan plan;
      for (const ChunkToDo& item : todo) {
        current = &item;
        // Read afresh: an insert in front of the index has moved every meta since the last chunk.
        const std::int64_t chunkOffset =
            ChunkOffsetOf(state.mapBytes, state.tagMetaOffsets[item.entry], state.metaMagic, item.number);
        RequireInside(state.mapBytes, chunkOffset, BitmapChunk::kFieldsEnd, "the chunk");
        const std::uint32_t rawOffset = Load4Value(state.mapBytes, chunkOffset + BitmapChunk::kRawOffset);
        const RawLocation location = LocationOf(rawOffset);
        const std::string& bitmap = state.tagNames[item.entry + 1];
        const std::string number = std::to_string(item.number);
        if (location == RawLocation::Internal) {
          // Two bitmap tags sharing one chunk table: an earlier step already brought it in.
          done.push_back("Bitmap " + bitmap + " reflexive number " + number +
                         " is already internal: it shares its chunk with a bitmap internalized before it. Skipped.");
          continue;
        }
        const std::string sharedName = SharedMapName(location);
        // The first use of a name creates an empty entry, which is filled and checked below; later
        // chunks from the same shared map reuse the open file.
        auto& shared = sharedMaps[sharedName];
        if (!shared) {
          shared = std::make_unique<SharedMapFile>(PathToUtf8(PathFromUtf8(sharedFolder) / sharedName));
          // A file shorter than the head is read only as far as it goes.
          const ByteImage head = shared->Read(0, std::min(shared->length(), kSharedHeadBytes));
          RequireRightSharedMap(location, shared->path(), head.bytes(), state.mapStamp);
        }

        plan = PlanChunk(state, chunkOffset, rawOffset, shared->length(), method, "the chunk", shared->path());
        const ByteImage raw = shared->Read(plan.source, plan.rawSize);
        // Must come before the placement: plan.chunkOffset is where the chunk lies now, and the
        // proper method's insert moves it up.
        PatchChunk(edit, plan);
        Progress progress(window);
        if (method == PlacementMethod::NonProper) {
          PlaceNonProper(edit, plan, raw.bytes(), progress, window);
        } else {
          PlaceProper(edit, plan, raw.bytes(), progress, window);
        }
        window.SetPB1Value(0);
        // Worded now, while plan still describes this chunk, but shown only after the save.
        done.push_back(steps.dryRun ? DryRunMessage(plan, bitmap, number)
                                    : CompletionMessage(plan, state.mapName, bitmap, number));
        // The next pass takes metaMagic and the meta offsets from state, so state has to match the
        // changed image first.
        RefreshMapView(state, window);
      }
      current = nullptr;
      SaveMap(state, edit, plan.newFileSize, steps);
    } catch (const MapError& e) {
      // Undone here rather than left to the end of the block, so that the refresh below reads the
      // restored image and the name in the error comes from it.
      edit.Undo();
      RefreshMapView(state, window);
      // No chunk is to blame, so the error goes on with its own text.
      if (current == nullptr) throw;
      throw MapError("Could not internalize bitmap " + state.tagNames[current->entry + 1] + ", reflexive number " +
                     std::to_string(current->number) + ": " + e.what());
    }
  }
  for (const std::string& message : done) window.ShowMessage(message, MessageButtons::Ok);
  return CommandOutcome::Done;
}
