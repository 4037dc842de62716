// Where the window's events enter the core.
#include "WindowEvents.h"

#include <functional>
#include <new>
#include <utility>

#include "FileAccess.h"
#include "InternalizeAll.h"
#include "InternalizeCommand.h"
#include "MapError.h"
#include "MapView.h"
#include "Selection.h"

namespace {

// Every command runs inside one wrapper that turns its exceptions into a message box and a Refused
// outcome, so callers get a CommandOutcome and not a MapError. Each handler supplies the sentence
// saying what stayed as it was, and a lambda for its command. Opening a map is the one command
// written out here; the others are forwarded to their own functions with the same state and
// window.
constexpr const char* kMapUnchanged = "The map was not changed.";

// The one place a failure becomes a message box.
CommandOutcome RunEvent(WindowOperations& window, const std::string& unchanged,
                        const std::function<CommandOutcome()>& command) {
  // std::bad_alloc derives from std::exception, so its handler must come before the general one or
  // its own message would never appear.
  try {
    return command();
  } catch (const MapError& error) {
    // An error that already says what stays is shown alone; otherwise the sentence is appended, so
    // the user reads it once.
    window.ShowMessage(error.saysWhatStays() ? std::string(error.what()) : std::string(error.what()) + " " + unchanged,
                       MessageButtons::Ok);
  } catch (const std::bad_alloc&) {
    window.ShowMessage("There is not enough memory for this. " + unchanged, MessageButtons::Ok);
  } catch (const std::exception& error) {
    // A fault of the program itself; the image was restored on the way out.
    window.ShowMessage(std::string("An unexpected error stopped the command: ") + error.what() + ". " + unchanged,
                       MessageButtons::Ok);
  }
  // Reached only after a handler above has shown its message.
  return CommandOutcome::Refused;
}

CommandOutcome OpenCommand(MapState& state, WindowOperations& window) {
  window.SetFilter(Dialog::CMD1, kMapFilter);
  (void)window.ShowDialog(Dialog::CMD1);  // a cancel after a choice reads the same map again
  const std::string path = window.FileName(Dialog::CMD1);
  // Empty only when the dialog holds no file at all, so there is nothing to read.
  if (path.empty()) return CommandOutcome::NothingChanged;
  FileStamp stamp;
  // Loading and parsing fill locals first: if either throws, the state still holds the previous
  // map's bytes, path and stamp.
  ByteImage image = LoadFileBytes(path, std::nullopt, &stamp);
  MapView view = ReadMapView(image);
  state.mapBytes = std::move(image);
  state.mapPath = path;
  state.mapStamp = stamp;
  ShowMapView(state, window, std::move(view));
  window.SetHeight(WindowHeight::Full);
  return CommandOutcome::Done;
}

}  // namespace

void WindowLoad(MapState&, WindowOperations& window) { window.SetHeight(WindowHeight::Compact); }

CommandOutcome ClickCommand1(MapState& state, WindowOperations& window) {
  // Chosen before the command runs, because a successful read overwrites mapPath.
  const std::string unchanged = state.mapPath.empty() ? "No map was opened." : "The map that was open stays open.";
  return RunEvent(window, unchanged, [&] { return OpenCommand(state, window); });
}

CommandOutcome ClickList1(MapState& state, WindowOperations& window) {
  return RunEvent(window, kMapUnchanged, [&] { return SelectBitmap(state, window); });
}

CommandOutcome ClickCombo1(MapState& state, WindowOperations& window) {
  return RunEvent(window, kMapUnchanged, [&] { return SelectChunk(state, window); });
}

CommandOutcome ClickCommand2(MapState& state, WindowOperations& window, const SaveSteps& steps) {
  return RunEvent(window, kMapUnchanged, [&] { return InternalizeCommand(state, window, steps); });
}

CommandOutcome InternalizeEveryChunk(MapState& state, WindowOperations& window, const std::string& sharedFolder,
                                     PlacementMethod method, const SaveSteps& steps) {
  // Capturing by reference is sound because RunEvent calls the lambda before it returns.
  return RunEvent(window, kMapUnchanged, [&] { return InternalizeAll(state, window, sharedFolder, method, steps); });
}
