// One change of a map, the one way every command changes a map: the object owns the change's
// whole life, as a lock file does, so that no command writes an undo of its own.
//
// Calling sequence: MapChange change(state, host, steps) makes every check the save makes before
// its first write; Begin() when the work begins (the host told Working); plan against layout(),
// the change's own copy of the header values (never the state's), record each insertion in
// shifts(), make every change through edit(); then Save(lines) once. Every other way out (an
// error, too little memory, a No, a return before the save) undoes the edit, reads the state's
// view again from the image as it was and tells the host one fixed sequence (EndStages).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commands/CommandHost.h"
#include "map/ImageEdit.h"
#include "map/MapLayout.h"
#include "map/MapState.h"
#include "map/OffsetShifts.h"

namespace sablewren {

// How the finished map is saved. The window saves plainly; the command line may sign the map in
// the same save, copy the untouched map to a new file first, or only report what it would do.
struct SaveSteps {
  bool resign = false;
  std::string backup;  // empty: no backup
  bool dryRun = false;
};

// How a change ended, and the stages the host is told for it, in order (after Working, if the
// work began): a saved change or a dry run Finished then MapReadAgain (the map shown afresh);
// a No MapReadAgain (the map shown again); a failure Failed once the work had begun, and nothing
// before (the window is put back as it was before the command).
enum class ChangeEnd { Saved, DryRun, Declined, Failed };
[[nodiscard]] std::vector<CommandStage> EndStages(ChangeEnd end, bool begun);

class MapChange {
 public:
  // Every check the save makes before its first write, made before any work (a dry run's too):
  // a map changed on disk or with a fault of structure, a map that is write-protected or that a
  // save could not replace without losing what it carries, a folder where no temporary file can
  // be made, a backup file that exists.
  MapChange(MapState& state, CommandHost& host, const SaveSteps& steps);
  MapChange(const MapChange&) = delete;
  MapChange& operator=(const MapChange&) = delete;
  // Unless saved: the edit undone, the view read again, the host told (a No where no failure is
  // on its way).
  ~MapChange();

  [[nodiscard]] ImageEdit& edit() { return edit_; }
  // The header values as the changes so far leave them: file size, index offset, the rest as read.
  [[nodiscard]] MapLayout& layout() { return layout_; }
  [[nodiscard]] OffsetShifts& shifts() { return shifts_; }
  [[nodiscard]] const SaveSteps& steps() const { return steps_; }
  [[nodiscard]] bool dryRun() const { return steps_.dryRun; }
  [[nodiscard]] bool begun() const { return begun_; }

  // The work begins: the host told Working, once.
  void Begin();
  // The map saved once with the edit's changes, `layout().fileSize` bytes long (MapFile::Save;
  // a dry run saves nothing and undoes the edit), each of `lines` told, the view read again from
  // the new image and the host told the end's stages.
  void Save(const std::vector<std::string>& lines = {});
  // The same with `count` lines made one at a time as they are told (`line(i)`), so that a batch
  // of many keeps what its lines say, not their texts.
  void Save(std::size_t count, const std::function<std::string(std::size_t)>& line);
  // The same for a batch: its lines told through CommandHost::TellBatch, which may tell the line
  // `sum` makes and the closing ones instead of a line a placement.
  void SaveBatch(std::size_t count, const std::function<std::string(std::size_t)>& line,
                 const std::vector<std::string>& closing, const std::function<std::string()>& sum);

 private:
  void SaveMap();
  void End(ChangeEnd end);

  MapState& state_;
  CommandHost& host_;
  const SaveSteps steps_;
  ImageEdit edit_;
  MapLayout layout_;
  OffsetShifts shifts_;
  bool begun_ = false;
  bool ended_ = false;
  int failuresBefore_;  // exceptions on their way when the change was made
};

}  // namespace sablewren
