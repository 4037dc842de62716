// Internalizing one chunk.
#include "boundary/InternalizeChunk.h"

#include <string>

#include "map/BitmapChunks.h"
#include "file/FileSource.h"
#include "file/FileReason.h"
#include "map/ImageAccess.h"
#include "file/MapError.h"
#include "boundary/MapViews.h"
#include "boundary/Progress.h"
#include "map/SharedMapChoice.h"
#include "map/SharedMapFile.h"

namespace sablewren {

namespace {

// The shared image is held only while the command that read it runs.
class SharedBytesHeld {
 public:
  explicit SharedBytesHeld(MapState& state) : state_(state) {}
  SharedBytesHeld(const SharedBytesHeld&) = delete;
  SharedBytesHeld& operator=(const SharedBytesHeld&) = delete;
  // This runs on each way out once the holder exists: a failed read, a declined question, a failed
  // placement or the normal end. No view of the shared bytes may be kept beyond it.
  ~SharedBytesHeld() { state_.sharedBytes = ByteImage(); }

 private:
  MapState& state_;
};

// The names sit one place later than the meta offsets: entry 4 has its offset at
// tagMetaOffsets[4], as LocateChunk reads it, and its name at tagNames[5].
std::string BitmapName(const MapState& state, const ChunkRef& chunk) { return state.tags.tagNames[chunk.entry + 1]; }

// The last step of both methods. The save comes first, so if it throws no completion message is
// shown, and the exception reaches the handler in InternalizeChunk, which resets the window.
void Finish(MapState& state, WindowOperations& ui, ImageEdit& edit, const ChunkPlan& plan, const ChunkRef& chunk,
            const SaveSteps& steps) {
  SaveMap(state, edit, plan.newFileSize, steps);
  const std::string bitmap = BitmapName(state, chunk);
  const std::string number = std::to_string(chunk.number);
  ui.ShowMessage(steps.dryRun ? DryRunMessage(plan, bitmap, number) : CompletionMessage(plan, state.layout.mapName, bitmap, number),
                 MessageButtons::Ok);
  ui.SetPB1Value(0);
  ui.SetHeight(WindowHeight::Full);
}

CommandOutcome ReportInternal(WindowOperations& ui) {
  ui.ShowMessage(kAlreadyInternal, MessageButtons::Ok);
  DisableSelection(ui);
  return CommandOutcome::AlreadyInternal;
}

}  // namespace

// The name asked for is ignored: the caller has already settled on one file, and whether it fits
// the chunk is decided later by RequireRightSharedMap.
SharedSource SharedSource::File(const std::string& path) {
  return {[path](const std::string&) { return std::optional<std::string>(path); }, false};
}

SharedSource SharedSource::InFolder(const std::string& folder) {
  return {[folder](const std::string& sharedName) {
            return std::optional<std::string>(SharedMapPath(folder, sharedName));
          },
          false};
}

// The name appears only in the label. The pattern accepts any .map file, so the dialog does not
// ensure that the right one is picked.
std::string SharedMapFilter(const std::string& sharedName) { return "Shared Halo 2 Map(" + sharedName + ")|*.map"; }

// Follows the chunk from its tag's meta offset to its fields in the map image, then reads the raw
// offset that tells whether the data is internal or in a shared map. The result holds positions,
// not pointers.
LocatedChunk LocateChunk(const MapState& state, const ChunkRef& chunk, const std::string& label) {
  LocatedChunk located;
  located.offset = ChunkOffsetOf(state.mapBytes(), state.tags.tagMetaOffsets[chunk.entry], state.layout.metaMagic, chunk.number);
  // The offset is worked out from values in the map itself, so the whole range of fields is
  // checked before one of them is loaded.
  RequireInside(state.mapBytes(), located.offset, BitmapChunk::kFieldsEnd, label);
  located.rawOffset = RawOffset(Load4Value(state.mapBytes(), located.offset + BitmapChunk::kRawOffset));
  return located;
}

// Expects the chunk's fields to be patched through the same `edit` already. The caller owns that
// edit and the bytes behind `raw`, and both must last until the save in Finish is over.
void InternalizeNonProper(MapState& state, WindowOperations& ui, ImageEdit& edit, const ChunkPlan& plan,
                          std::span<const std::uint8_t> raw, const ChunkRef& chunk, const SaveSteps& steps) {
  Progress progress(ui);
  PlaceNonProper(edit, plan, raw, progress);
  Finish(state, ui, edit, plan, chunk, steps);
}

void InternalizeProper(MapState& state, WindowOperations& ui, ImageEdit& edit, const ChunkPlan& plan,
                       std::span<const std::uint8_t> raw, const ChunkRef& chunk, const SaveSteps& steps) {
  Progress progress(ui);
  PlaceProper(edit, plan, raw, progress);
  Finish(state, ui, edit, plan, chunk, steps);
}

// Everything that can refuse or be cancelled comes before the ImageEdit: the save steps, the
// choice of the shared map, its match with the chunk, the plan and the question. Those exits
// therefore have no change to the image to undo.
CommandOutcome InternalizeChunk(MapState& state, WindowOperations& ui, const ChunkRef& chunk,
                                const SharedSource& shared, PlacementMethod method, const SaveSteps& steps) {
  CheckSaveSteps(state, steps);
  const std::string label = "reflexive number " + std::to_string(chunk.number);
  const LocatedChunk located = LocateChunk(state, chunk, label + " of the bitmap");
  const RawLocation location = located.rawOffset.location();
  // Set only for external data. With an internal chunk the name from an earlier command stays, and
  // that is what `choose` is given below.
  if (!located.rawOffset.internal()) state.sharedName = SharedMapName(location);
  // With askedForInternal set, an internal chunk still goes through the choice and the opening of
  // the shared map, and gets the same report afterwards.
  if (located.rawOffset.internal() && !shared.askedForInternal) return ReportInternal(ui);

  // A cancel always cancels, though the window's dialog still holds the shared map chosen last.
  const std::optional<std::string> sharedPath = shared.choose(state.sharedName);
  if (!sharedPath || sharedPath->empty()) {
    ui.ShowMessage(kNoSharedMap, MessageButtons::Ok);
    return CommandOutcome::NothingChanged;
  }
  SharedMapFile sharedMap(*sharedPath);  // a file that cannot be read is refused here, as the map would be
  if (located.rawOffset.internal()) return ReportInternal(ui);
  // The raw offset means something only in the shared map it was written for, so the match is
  // settled before the plan uses it to pick a range to read.
  RequireRightSharedMap(location, sharedMap, state.mapStamp());

  const ChunkPlan plan =
      PlanChunk(state, {located.offset, located.rawOffset, label, sharedMap.length(), *sharedPath}, method);
  // Only the chunk's range of the shared map is read, and held while the command runs.
  const SharedBytesHeld held(state);
  state.sharedBytes = sharedMap.Read(plan.source, plan.rawSize);
  // Taken before the height changes to Working, since the handler below has to put this one back.
  const WindowHeight heightBefore = ui.Height();
  ui.SetCaption("Internalizing Bitmap In " + state.layout.mapName + "...");
  ui.SetHeight(WindowHeight::Working);

  if (method == PlacementMethod::Proper &&
      ui.ShowMessage(kProperQuestion, MessageButtons::YesNo) != MessageAnswer::Yes) {
    RefreshMapView(state, ui);
    return CommandOutcome::Declined;
  }
  const auto raw = state.sharedBytes.bytes();
  {
    // The inner block ends the edit before RefreshMapView runs, so the view is rebuilt from the
    // image in its final state.
    ImageEdit edit(state.mapBytes());  // undoes every change unless the save went through
    try {
      PatchChunk(edit, plan);
      if (method == PlacementMethod::NonProper) {
        InternalizeNonProper(state, ui, edit, plan, raw, chunk, steps);
      } else {
        InternalizeProper(state, ui, edit, plan, raw, chunk, steps);
      }
    } catch (...) {
      // A throw skips both the reset in Finish and the refresh at the end, so the bar, caption and
      // height are put back here. The edit is still alive at this point and ends as the rethrow
      // leaves the block.
      ui.SetPB1Value(0);
      ui.SetCaption(MapCaption(state.layout.mapName));
      ui.SetHeight(heightBefore);
      throw;
    }
  }
  RefreshMapView(state, ui);
  return CommandOutcome::Done;
}

}  // namespace sablewren
