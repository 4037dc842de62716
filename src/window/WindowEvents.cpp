// Where the window's events enter the core.
#include "WindowEvents.h"

#include <functional>
#include <new>
#include <utility>

#include "FileAccess.h"
#include "MapError.h"
#include "MapView.h"

namespace {

// The one place a failure becomes a message box.
CommandOutcome RunEvent(WindowOperations& window, const std::string& unchanged,
                        const std::function<CommandOutcome()>& command) {
  try {
    return command();
  } catch (const MapError& error) {
    window.ShowMessage(std::string(error.what()) + " " + unchanged, MessageButtons::Ok);
  } catch (const std::bad_alloc&) {
    window.ShowMessage("There is not enough memory for this. " + unchanged, MessageButtons::Ok);
  }
  return CommandOutcome::Refused;
}

CommandOutcome OpenCommand(MapState& state, WindowOperations& window) {
  window.SetFilter(Dialog::CMD1, kMapFilter);
  window.ShowDialog(Dialog::CMD1);
  const std::string path = window.FileName(Dialog::CMD1);
  if (path.empty()) return CommandOutcome::NothingChanged;
  ByteImage image = LoadFileBytes(path);
  MapView view = ReadMapView(image);
  state.mapBytes = std::move(image);
  state.mapPath = path;
  ShowMapView(state, window, std::move(view));
  window.SetHeight(WindowHeight::Full);
  return CommandOutcome::Done;
}

}  // namespace

void WindowLoad(MapState&, WindowOperations& window) { window.SetHeight(WindowHeight::Compact); }

CommandOutcome ClickCommand1(MapState& state, WindowOperations& window) {
  const std::string unchanged = state.mapPath.empty() ? "No map was opened." : "The map that was open stays open.";
  return RunEvent(window, unchanged, [&] { return OpenCommand(state, window); });
}
