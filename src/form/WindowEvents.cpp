// Where the window's events enter the core.
#include "form/WindowEvents.h"

#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "commands/ImportChunk.h"
#include "commands/InternalizeChunk.h"
#include "file/MapError.h"
#include "map/MapView.h"
#include "map/RawOffset.h"
#include "pictures/ChunkPicture.h"
#include "pictures/PictureFormat.h"
#include "pictures/PictureImport.h"
#include "pictures/PictureInput.h"
#include "form/MapDisplay.h"
#include "commands/Refusal.h"
#include "form/WindowHost.h"
#include "form/Selection.h"

namespace sablewren {

namespace {

// An event's command run, its failure shown in a message box.
CommandOutcome RunEvent(const MapState& state, WindowOperations& window, const std::string& unchanged,
                        const std::function<CommandOutcome()>& command) {
  WindowHost host(state, window);
  return RunCommand(host, unchanged, command);
}

// The open command from its step 4 on: the map read, shown, the window at its full height.
CommandOutcome OpenPath(MapState& state, WindowOperations& window, const std::string& path) {
  TakeMap(state, ReadMapFile(path));
  OpenMap(state, window);
  GetTags(state, window);
  window.SetHeight(WindowHeight::Full);
  return CommandOutcome::Done;
}

CommandOutcome OpenCommand(MapState& state, WindowOperations& window) {
  window.SetFilter(Dialog::CMD1, kMapFilter);
  (void)window.ShowDialog(Dialog::CMD1);  // a cancel after a choice reads the same map again
  const std::string path = window.FileName(Dialog::CMD1);
  if (path.empty()) return CommandOutcome::NothingChanged;
  return OpenPath(state, window, path);
}

std::string WhatStaysOpen(const MapState& state) {
  return state.mapPath().empty() ? "No map was opened." : "The map that was open stays open.";
}

std::int64_t ChunkNumber(const std::string& text, std::int64_t chunkCount) {
  if (text.empty()) {
    throw MapError("No reflexive number is chosen: pick one under \"Select Bitmaps Reflexive Number\" first.");
  }
  std::int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || n > 1'000'000'000) throw MapError("\"" + text + "\" is not a reflexive number.");
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > chunkCount) {
    throw MapError("The bitmap has no reflexive number " + text + ": its numbers are 1 to " +
                   std::to_string(chunkCount) + ".");
  }
  return n;
}

// Command2 as the window runs it: the chunk from Combo1 (of the bitmap chosen in List1), the
// shared map from CMD2 once the chunk names it, the method from the options.
CommandOutcome InternalizeCommand(MapState& state, WindowOperations& window, const SaveSteps& steps) {
  const ChunkRef chunk{state.bitmapEntry, ChunkNumber(window.Combo1Text(), state.chunkCount)};
  SharedSource cmd2;
  cmd2.askedForInternal = true;
  cmd2.choose = [&window](const std::string& sharedName) -> std::optional<std::string> {
    window.SetFilter(Dialog::CMD2, SharedMapFilter(sharedName));
    if (!window.ShowDialog(Dialog::CMD2)) return std::nullopt;
    return window.FileName(Dialog::CMD2);
  };
  const PlacementMethod method =
      window.OptionChosen(Control::Option2) ? PlacementMethod::NonProper : PlacementMethod::Proper;
  WindowHost host(state, window);
  return InternalizeChunk(state, host, chunk, cmd2, method, steps);
}

// The question before a picture replaces a chunk's: the resize it takes, what will be written,
// where, where the old data (at `oldData`) stays, and the resign.
std::string ReplaceQuestion(const ChunkImported& c, RawOffset oldData, const std::optional<PictureResize>& resize) {
  std::string text = "Replace the picture of bitmap " + c.bitmap + ", reflexive number " + std::to_string(c.number) +
                     ", with " + c.file + "?\n\n";
  if (resize) {
    text += "Its picture is " + std::to_string(resize->width) + "x" + std::to_string(resize->height) + ", and a " +
            (c.before.type == PictureTypeCode::kCube ? "cube map's" : "swizzled chunk's") +
            " sides must be powers of two: it will be resized to " + std::to_string(resize->toWidth) + "x" +
            std::to_string(resize->toHeight) + ". ";
  }
  text += "It will be written as " + DescribePicture(c.after) + " (" + std::to_string(c.newSize) + " bytes, " +
          HowItIsMade(c) + "), " + WhereItGoes(c) + ".";
  if (c.place != ChunkImported::Place::InPlace) {
    text += oldData.internal() ? " The old data stays in the map, no longer used."
                               : " The old data stays in " + SharedMapName(oldData.location()) + ", which is not changed.";
  }
  return text + " The map will be resigned.";
}

CommandOutcome ReplaceCommand(MapState& state, WindowOperations& window, const ChunkRef& chunk, const std::string& picture) {
  // The window has no resize option: a picture that needs one is offered it in the question.
  const LocatedChunk located = LocateChunk(state, chunk, "reflexive number " + std::to_string(chunk.number) + " of the bitmap");
  const ChunkPicture old = ReadChunkPicture(state.mapBytes(), located.offset);
  const std::optional<PictureResize> resize = NeededResize(ReadPictureFile(ReadPictureBytes(picture), picture), old, old.format);
  ImportRequest request;
  request.file = picture;
  request.settings.options.resize = resize.has_value();
  request.settings.method = window.OptionChosen(Control::Option2) ? PlacementMethod::NonProper : PlacementMethod::Proper;
  request.settings.workers = 1;
  request.settings.confirm = [&window, &located, &resize](const ChunkImported& c) {
    return window.ShowMessage(ReplaceQuestion(c, located.rawOffset, resize), MessageButtons::YesNo) == MessageAnswer::Yes;
  };
  SaveSteps steps;
  steps.resign = true;  // a modder's map must load
  WindowHost host(state, window, "Importing Picture Into ");
  return ImportChunk(state, host, chunk, request, steps).outcome;
}

}  // namespace

void WindowLoad(MapState&, WindowOperations& window) { window.SetHeight(WindowHeight::Compact); }

CommandOutcome ClickCommand1(MapState& state, WindowOperations& window) {
  return RunEvent(state, window, WhatStaysOpen(state), [&] { return OpenCommand(state, window); });
}

CommandOutcome OpenGivenMap(MapState& state, WindowOperations& window, const std::string& path) {
  return RunEvent(state, window, WhatStaysOpen(state), [&] { return OpenPath(state, window, path); });
}

CommandOutcome ClickList1(MapState& state, WindowOperations& window) {
  return RunEvent(state, window, kMapUnchanged, [&] { return SelectBitmap(state, window); });
}

CommandOutcome ClickCombo1(MapState& state, WindowOperations& window) {
  return RunEvent(state, window, kMapUnchanged, [&] { return SelectChunk(state, window); });
}

CommandOutcome ClickCommand2(MapState& state, WindowOperations& window, const SaveSteps& steps) {
  return RunEvent(state, window, kMapUnchanged, [&] { return InternalizeCommand(state, window, steps); });
}

CommandOutcome ReplacePicture(MapState& state, WindowOperations& window, const ChunkRef& chunk, const std::string& picture) {
  return RunEvent(state, window, kMapUnchanged, [&] { return ReplaceCommand(state, window, chunk, picture); });
}

}  // namespace sablewren

