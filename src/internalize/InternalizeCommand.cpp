// The internalize command.
#include "InternalizeCommand.h"

#include <algorithm>
#include <string>

#include "BitmapChunks.h"
#include "FileAccess.h"
#include "HandleToDec.h"
#include "ImageAccess.h"
#include "MapError.h"
#include "MapLayout.h"
#include "MapView.h"
#include "RawLocation.h"
#include "SharedMapChoice.h"

namespace {

// Runs the internalize command for one chosen chunk, from the texts and options in the window to
// the saved map. InternalizeCommand locates the chunk, has the shared map chosen and loaded, and
// plans the placement before it changes the image. It then patches the chunk and hands over to the
// routine for the chosen method, which places the data and ends in Finish, where the map is saved
// and the result told. MapState carries the chunk's offsets, sizes and shared bytes between the
// steps, and a failure during placement or saving puts the window back and is thrown on.
std::int64_t ChunkNumber(const std::string& text, std::int64_t chunkCount) {
  if (text.empty()) {
    throw MapError("No reflexive number is chosen: pick one under \"Select Bitmaps Reflexive Number\" first.");
  }
  std::int64_t n = 0;
  for (char c : text) {
    // The bound is tested before the multiplication, so n never passes 10,000,000,009 and cannot
    // overflow 64 bits however long the text is. "12" goes 0, 1, 12.
    if (c < '0' || c > '9' || n > 1'000'000'000) throw MapError("\"" + text + "\" is not a reflexive number.");
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > chunkCount) {
    throw MapError("The bitmap has no reflexive number " + text + ": its numbers are 1 to " +
                   std::to_string(chunkCount) + ".");
  }
  return n;
}

// Saves before it reports, so a save that throws shows no completion message.
void Finish(MapState& state, WindowOperations& window, ImageEdit& edit, const ChunkPlan& plan,
            const SaveSteps& steps) {
  SaveMap(state, edit, plan.newFileSize, steps);
  const std::string bitmap = window.List1Text();
  const std::string number = window.Combo1Text();
  window.ShowMessage(steps.dryRun ? DryRunMessage(plan, bitmap, number) : CompletionMessage(plan, state.mapName, bitmap, number),
                     MessageButtons::Ok);
  // Reached only once the message box is closed: the bar and the working height stay as they are
  // while it is up.
  window.SetPB1Value(0);
  window.SetHeight(WindowHeight::Full);
}

}  // namespace

std::string SharedMapFilter(const std::string& sharedName) { return "Shared Halo 2 Map(" + sharedName + ")|*.map"; }

void DisableSelection(WindowOperations& window) {
  window.SetEnabled(Control::Combo1, false);
  window.SetEnabled(Control::Command2, false);
  window.SetEnabled(Control::Option1, false);
  window.SetEnabled(Control::Option2, false);
}

// Expects the chunk to be patched already through the same edit; this only places the data and
// finishes.
void InternalizeNonProper(MapState& state, WindowOperations& window, ImageEdit& edit, const ChunkPlan& plan,
                          std::span<const std::uint8_t> raw, const SaveSteps& steps) {
  Progress progress(window);
  PlaceNonProper(edit, plan, raw, progress, window);
  Finish(state, window, edit, plan, steps);
}

// As above, the chunk must be patched beforehand. Here the order matters, because placing the data
// moves the chunk away from plan.chunkOffset.
void InternalizeProper(MapState& state, WindowOperations& window, ImageEdit& edit, const ChunkPlan& plan,
                       std::span<const std::uint8_t> raw, const SaveSteps& steps) {
  Progress progress(window);
  PlaceProper(edit, plan, raw, progress, window);
  Finish(state, window, edit, plan, steps);
}

CommandOutcome InternalizeCommand(MapState& state, WindowOperations& window, const SaveSteps& steps) {
  CheckSaveSteps(state, steps);
  const std::string numberText = window.Combo1Text();
  const std::int64_t n = ChunkNumber(numberText, state.chunkCount);
  const std::string chunk = "reflexive number " + numberText;
  state.chunkOffset = ChunkOffsetOf(state.mapBytes, state.bitmapMeta, state.metaMagic, n);
  // Only the first 64 bytes of the chunk have to lie inside the image, as no field used here goes
  // beyond them.
  RequireInside(state.mapBytes, state.chunkOffset, BitmapChunk::kFieldsEnd, chunk + " of the bitmap");
  state.rawOffsetHex = Load4Hex(state.mapBytes, state.chunkOffset + BitmapChunk::kRawOffset, true, false);
  const auto rawOffset = static_cast<std::uint32_t>(HexToDec(state.rawOffsetHex));
  const RawLocation location = LocationOf(rawOffset);
  // An internal chunk names no shared map, so sharedName keeps its earlier value and the filter
  // below shows that.
  if (location != RawLocation::Internal) state.sharedName = SharedMapName(location);

  window.SetFilter(Dialog::CMD2, SharedMapFilter(state.sharedName));
  // A cancel always cancels, though the dialog still holds the shared map chosen last time.
  const bool chosen = window.ShowDialog(Dialog::CMD2);
  const std::string sharedPath = window.FileName(Dialog::CMD2);
  if (!chosen || sharedPath.empty()) {
    window.ShowMessage(kNoSharedMap, MessageButtons::Ok);
    return CommandOutcome::NothingChanged;
  }
  state.sharedBytes = LoadFileBytes(sharedPath);
  // Told only after a shared map has been chosen and read, so a cancel or an unreadable file ends
  // the command before this answer.
  if (location == RawLocation::Internal) {
    window.ShowMessage(kAlreadyInternal, MessageButtons::Ok);
    DisableSelection(window);
    return CommandOutcome::AlreadyInternal;
  }
  // The length is capped at the file's size because first() must not be asked for more bytes than
  // the span has.
  RequireRightSharedMap(location, sharedPath,
                        state.sharedBytes.bytes().first(std::min<std::size_t>(state.sharedBytes.size(), kSharedHeadBytes)),
                        state.mapStamp);

  // Exactly one option is chosen at a time, so Option2 not chosen means the proper method.
  const PlacementMethod method =
      window.OptionChosen(Control::Option2) ? PlacementMethod::NonProper : PlacementMethod::Proper;
  // Planned while the window and image are still untouched, so a refusal here needs nothing put
  // back.
  const ChunkPlan plan = PlanChunk(state, state.chunkOffset, rawOffset, static_cast<std::int64_t>(state.sharedBytes.size()),
                                   method, chunk, sharedPath);
  // Taken before the working height is set, for the catch block below.
  const WindowHeight heightBefore = window.Height();
  window.SetCaption("Internalizing Bitmap In " + state.mapName + "...");
  state.rawSize = plan.rawSize;
  state.paddedSize = plan.paddedSize;
  state.newFileSize = plan.newFileSize;
  window.SetHeight(WindowHeight::Working);

  // The image has not been edited yet, so declining only needs the map shown again.
  if (method == PlacementMethod::Proper &&
      window.ShowMessage(kProperQuestion, MessageButtons::YesNo) != MessageAnswer::Yes) {
    RefreshMapView(state, window);
    return CommandOutcome::Declined;
  }
  // A view into state.sharedBytes, not a copy: those bytes must stay loaded until the data is
  // placed. PlanChunk was given their length to check that this range lies within them.
  const auto raw = state.sharedBytes.bytes().subspan(static_cast<std::size_t>(plan.source),
                                                     static_cast<std::size_t>(plan.rawSize));
  {
    ImageEdit edit(state.mapBytes);  // undoes every change unless the save went through
    try {
      // Patched while the chunk is still at plan.chunkOffset. With the proper method, 1000 raw
      // bytes padded to 1024 move a chunk behind the index up by 1024.
      PatchChunk(edit, plan);
      if (method == PlacementMethod::NonProper) {
        InternalizeNonProper(state, window, edit, plan, raw, steps);
      } else {
        InternalizeProper(state, window, edit, plan, raw, steps);
      }
    } catch (...) {
      // Only the window is put back here; the image is restored as the exception leaves the block
      // and edit is destroyed.
      window.SetPB1Value(0);
      window.SetCaption(MapCaption(state.mapName));
      window.SetHeight(heightBefore);
      throw;
    }
  }
  RefreshMapView(state, window);
  return CommandOutcome::Done;
}
