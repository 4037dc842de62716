// One change of a map.
#include "commands/MapChange.h"

#include <exception>
#include <optional>

#include "map/MapCheck.h"
#include "map/MapView.h"

namespace sablewren {

void CheckSaveSteps(const MapState& state, const SaveSteps& steps) {
  state.map.CheckUnchanged();
  RequireSoundStructure(state.mapBytes());
  state.map.RequireSavable();
  if (!steps.backup.empty()) MapFile::RequireNewFile(steps.backup);
}

void MapChange::Save(std::int64_t newFileSize) {
  if (steps_.dryRun) return;
  state_.map.Save(edit_, {newFileSize, steps_.resign ? std::optional<std::int64_t>(newFileSize) : std::nullopt,
                          state_.layout.fields().signature, steps_.backup});
}

void MapChange::ReadViewAgain() {
  if (steps_.dryRun) edit_.Undo();  // nothing was saved: the map is as it was
  ReadMapViewAgain(state_);
}

void MapChange::Undo() {
  edit_.Undo();
  try {
    ReadMapViewAgain(state_);
  } catch (const std::exception&) {
    // The failure that stopped the command is the one to tell; the view stays as it was read.
  }
}

}  // namespace sablewren
