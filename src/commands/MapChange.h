// One change of a map, made the way every command that changes a map makes it: its edits made
// through one ImageEdit of the state's image, saved once (signed, backed up or only tried, as the
// steps say), and whatever stops the command before the save went through undone, with the
// state's view of the map read again, so that the file, the image and the view are as they were.
//
// Calling sequence: CheckSaveSteps before any work; a MapChange; every change through edit();
// Save once; then ReadViewAgain (the saved map's view, or after a dry run the old one). On any
// failure, or a No, before the save went through: Undo, then let the failure go on.
#pragma once

#include <cstdint>
#include <string>

#include "map/ImageEdit.h"
#include "map/MapState.h"

namespace sablewren {

// How the finished map is saved. The window saves plainly; the command line may sign the map in
// the same save, copy the untouched map to a new file first, or only report what it would do.
struct SaveSteps {
  bool resign = false;
  std::string backup;  // empty: no backup
  bool dryRun = false;
};

// Every check the save makes before its first write, made before any work (a dry run too): a
// map with a fault of structure, a map that is write-protected or that a save could not replace
// without losing what it carries, a folder where no temporary file can be made, a backup file
// that exists.
void CheckSaveSteps(const MapState& state, const SaveSteps& steps);

class MapChange {
 public:
  MapChange(MapState& state, const SaveSteps& steps) : state_(state), steps_(steps), edit_(state.mapBytes()) {}
  MapChange(const MapChange&) = delete;
  MapChange& operator=(const MapChange&) = delete;

  [[nodiscard]] ImageEdit& edit() { return edit_; }
  [[nodiscard]] const SaveSteps& steps() const { return steps_; }

  // The map file saved with the edit's changes (MapFile::Save): the image is then the new map of
  // `newFileSize` bytes. A dry run saves nothing and leaves the edit to be undone.
  void Save(std::int64_t newFileSize);
  // The state's view of its image read again: the saved map's, or after a dry run (its changes
  // taken back) the map's as it was.
  void ReadViewAgain();
  // Every change taken back and the view read again from the image as it was.
  void Undo();

 private:
  MapState& state_;
  const SaveSteps& steps_;
  ImageEdit edit_;  // undoes every change unless the save went through
};

}  // namespace sablewren
