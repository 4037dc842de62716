// Internalizing one chunk.
#include "commands/InternalizeChunk.h"

#include <optional>
#include <string>

#include "file/ByteImage.h"
#include "internalize/Placer.h"
#include "map/ImageAccess.h"
#include "map/MapLayout.h"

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

CommandOutcome ReportInternal(CommandHost& host) {
  host.Tell(kAlreadyInternal);
  host.Reached(CommandStage::AlreadyInternal);
  return CommandOutcome::AlreadyInternal;
}

}  // namespace

SharedSource SharedSource::File(const std::string& path) {
  return {[path](const std::string&) { return std::optional<std::string>(path); }, false};
}

SharedSource SharedSource::InFolder(const std::string& folder) {
  return {[folder](const std::string& sharedName) { return std::optional<std::string>(SharedMapPath(folder, sharedName)); },
          false};
}

CommandOutcome InternalizeChunk(MapState& state, CommandHost& host, const ChunkRef& chunk,
                                const SharedSource& shared, PlacementMethod method, const SaveSteps& steps) {
  MapChange change(state, host, steps);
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

  // A batch of one: only the chunk's range of the shared map is read, and held while the command runs.
  Placer placer(state, change.edit(), change.layout(), change.shifts(), method);
  const SharedBytesHeld held(state);
  const ChunkPlan plan = placer.PlanCopy({located.offset, located.rawOffset, label, sharedMap.length(), *sharedPath},
                                         Load4Value(state.mapBytes(), located.offset + BitmapChunk::kRawSize),
                                         [&state] { return RawSource(state.sharedBytes.bytes()); });
  state.sharedBytes = sharedMap.Read(plan.source, plan.rawSize);
  change.Begin();
  if (method == PlacementMethod::Proper && host.Ask(kProperQuestion) != CommandAnswer::Yes) return CommandOutcome::Declined;

  placer.Repoint(plan, located.offset + BitmapChunk::kRawOffset, located.offset);
  placer.Place([&host] { return host.NewProgress(); }, [] {});
  const std::string bitmap = state.tags.NameOf(chunk.entry);
  const std::string number = std::to_string(chunk.number);
  change.Save({steps.dryRun ? DryRunMessage(plan, bitmap, number) : CompletionMessage(plan, state.layout.mapName, bitmap, number)});
  return CommandOutcome::Done;
}

}  // namespace sablewren
