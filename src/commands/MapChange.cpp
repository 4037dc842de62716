// One change of a map.
#include "commands/MapChange.h"

#include <exception>
#include <optional>

#include "map/MapCheck.h"
#include "map/MapView.h"

namespace sablewren {

std::vector<CommandStage> EndStages(ChangeEnd end, bool begun) {
  switch (end) {
    case ChangeEnd::Saved:
    case ChangeEnd::DryRun: return {CommandStage::Finished, CommandStage::MapReadAgain};
    case ChangeEnd::Declined: return begun ? std::vector<CommandStage>{CommandStage::MapReadAgain} : std::vector<CommandStage>{};
    case ChangeEnd::Failed: return begun ? std::vector<CommandStage>{CommandStage::Failed} : std::vector<CommandStage>{};
  }
  return {};
}

MapChange::MapChange(MapState& state, CommandHost& host, const SaveSteps& steps)
    : state_(state), host_(host), steps_(steps), edit_(state.mapBytes()), layout_(state.layout),
      failuresBefore_(std::uncaught_exceptions()) {
  state.map.CheckUnchanged();
  RequireSoundStructure(state.mapBytes());
  state.map.RequireSavable();
  if (!steps.backup.empty()) MapFile::RequireNewFile(steps.backup);
}

MapChange::~MapChange() {
  if (ended_) return;
  const ChangeEnd end = std::uncaught_exceptions() > failuresBefore_ ? ChangeEnd::Failed : ChangeEnd::Declined;
  try {
    End(end);
  } catch (...) {
    // The failure on its way is the one to tell; what could not be shown stays as it was read.
  }
}

void MapChange::Begin() {
  if (begun_) return;
  begun_ = true;
  host_.Reached(CommandStage::Working);
}

void MapChange::Save(const std::vector<std::string>& lines) {
  Save(lines.size(), [&lines](std::size_t i) { return lines[i]; });
}

void MapChange::Save(std::size_t count, const std::function<std::string(std::size_t)>& line) {
  SaveMap();
  for (std::size_t i = 0; i < count; ++i) host_.Tell(line(i));
  End(steps_.dryRun ? ChangeEnd::DryRun : ChangeEnd::Saved);
}

void MapChange::SaveBatch(std::size_t count, const std::function<std::string(std::size_t)>& line,
                          const std::vector<std::string>& closing, const std::function<std::string()>& sum) {
  SaveMap();
  host_.TellBatch(count, line, closing, sum);
  End(steps_.dryRun ? ChangeEnd::DryRun : ChangeEnd::Saved);
}

void MapChange::SaveMap() {
  Begin();
  if (!steps_.dryRun) {
    state_.map.Save(edit_, {layout_.fileSize, steps_.resign ? std::optional<std::int64_t>(layout_.fileSize) : std::nullopt,
                            state_.layout.fields().signature, steps_.backup});
  }
}

void MapChange::End(ChangeEnd end) {
  ended_ = true;
  edit_.Undo();  // after a save nothing is left to undo: the edit was committed
  if (end == ChangeEnd::Saved || end == ChangeEnd::DryRun) {
    ReadMapViewAgain(state_);
  } else {
    try {
      ReadMapViewAgain(state_);
    } catch (const std::exception&) {
      // What stopped the change is the one to tell; the view stays as it was read.
    }
  }
  for (const CommandStage stage : EndStages(end, begun_)) host_.Reached(stage);
}

}  // namespace sablewren
