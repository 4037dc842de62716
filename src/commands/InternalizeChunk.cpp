// Internalizing one chunk.
#include "commands/InternalizeChunk.h"

#include <string>

#include "map/BitmapChunks.h"
#include "file/FileSource.h"
#include "file/FileReason.h"
#include "map/ImageAccess.h"
#include "file/MapError.h"
#include "map/MapView.h"
#include "map/SharedMap.h"

namespace sablewren {

namespace {

// The shared image is held only while the command that read it runs.
class SharedBytesHeld {
 public:
  explicit SharedBytesHeld(MapState& state) : state_(state) {}
  SharedBytesHeld(const SharedBytesHeld&) = delete;
  SharedBytesHeld& operator=(const SharedBytesHeld&) = delete;
  ~SharedBytesHeld() { state_.sharedBytes = ByteImage(); }

 private:
  MapState& state_;
};

std::string BitmapName(const MapState& state, const ChunkRef& chunk) { return state.tags.NameOf(chunk.entry); }

// The data placed by the chosen method, the map saved, the completion message told.
void PlaceAndSave(MapState& state, CommandHost& host, MapChange& change, const ChunkPlan& plan,
                  std::span<const std::uint8_t> raw, const ChunkRef& chunk) {
  PatchChunk(change.edit(), plan);
  if (plan.method == PlacementMethod::NonProper) {
    PlaceNonProper(change.edit(), plan, raw, *host.NewProgress());
  } else {
    PlaceProper(change.edit(), plan, raw, *host.NewProgress());
  }
  change.Save(plan.newFileSize);
  const std::string bitmap = BitmapName(state, chunk);
  const std::string number = std::to_string(chunk.number);
  host.Tell(change.steps().dryRun ? DryRunMessage(plan, bitmap, number)
                                  : CompletionMessage(plan, state.layout.mapName, bitmap, number));
  host.Reached(CommandStage::Finished);
}

CommandOutcome ReportInternal(CommandHost& host) {
  host.Tell(kAlreadyInternal);
  host.Reached(CommandStage::AlreadyInternal);
  return CommandOutcome::AlreadyInternal;
}

// The state's view read again, and the host told.
void ShowMapAgain(MapState& state, CommandHost& host) {
  ReadMapViewAgain(state);
  host.Reached(CommandStage::MapReadAgain);
}

}  // namespace

LocatedChunk LocateChunk(const MapState& state, const ChunkRef& chunk, const std::string& label) {
  LocatedChunk located;
  located.offset = ChunkOffsetOf(state.mapBytes(), state.tags.tagMetaOffsets[chunk.entry], state.layout.metaMagic, chunk.number);
  RequireInside(state.mapBytes(), located.offset, BitmapChunk::kFieldsEnd, label);
  located.rawOffset = RawOffset(Load4Value(state.mapBytes(), located.offset + BitmapChunk::kRawOffset), state.layout.self);
  return located;
}

CommandOutcome InternalizeChunk(MapState& state, CommandHost& host, const ChunkRef& chunk,
                                const SharedSource& shared, PlacementMethod method, const SaveSteps& steps) {
  CheckSaveSteps(state, steps);
  const std::string label = "reflexive number " + std::to_string(chunk.number);
  const LocatedChunk located = LocateChunk(state, chunk, label + " of the bitmap");
  const RawLocation location = located.rawOffset.location();
  if (!located.rawOffset.internal()) state.sharedName = SharedMapName(location);
  if (located.rawOffset.internal() && !shared.askedForInternal) return ReportInternal(host);

  // A cancel always cancels, though the window's dialog still holds the shared map chosen last.
  const std::optional<std::string> sharedPath = shared.choose(state.sharedName);
  if (!sharedPath || sharedPath->empty()) {
    host.Tell(kNoSharedMap);
    return CommandOutcome::NothingChanged;
  }
  SharedMapFile sharedMap(*sharedPath);  // a file that cannot be read is refused here, as the map would be
  if (located.rawOffset.internal()) return ReportInternal(host);
  RequireRightSharedMap(location, sharedMap, state.mapStamp(), state.layout.kind);

  const ChunkPlan plan =
      PlanChunk(state, {located.offset, located.rawOffset, label, sharedMap.length(), *sharedPath}, method);
  // Only the chunk's range of the shared map is read, and held while the command runs.
  const SharedBytesHeld held(state);
  state.sharedBytes = sharedMap.Read(plan.source, plan.rawSize);
  host.Reached(CommandStage::Working);

  if (method == PlacementMethod::Proper && host.Ask(kProperQuestion) != CommandAnswer::Yes) {
    ShowMapAgain(state, host);
    return CommandOutcome::Declined;
  }
  MapChange change(state, steps);
  try {
    PlaceAndSave(state, host, change, plan, state.sharedBytes.bytes(), chunk);
  } catch (...) {
    change.Undo();
    host.Reached(CommandStage::Failed);
    throw;
  }
  ShowMapAgain(state, host);
  return CommandOutcome::Done;
}

void InternalizeInOneSave(MapState& state, CommandHost& host, const SaveSteps& steps,
                          const std::function<std::int64_t(ImageEdit&)>& work, const std::function<std::string()>& failedAt) {
  {
    MapChange change(state, steps);
    // Too little memory, anything: the image and the view as they were before the item is named.
    const auto undo = [&] {
      change.Undo();
      host.Reached(CommandStage::MapReadAgain);
    };
    std::int64_t newFileSize = 0;
    try {
      newFileSize = work(change.edit());
    } catch (const MapError& e) {
      undo();
      const std::string item = failedAt();
      if (item.empty()) throw;
      // The message still says what stays, if it did ("nothing was saved").
      throw MapError("Could not internalize " + item + ": " + e.what(), e.saysWhatStays());
    } catch (...) {
      undo();
      throw;
    }
    try {
      change.Save(newFileSize);
    } catch (...) {
      undo();
      throw;
    }
    change.ReadViewAgain();  // the saved map, or after a dry run the map as it was
  }
  host.Reached(CommandStage::MapReadAgain);
}

}  // namespace sablewren
