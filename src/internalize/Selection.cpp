// Choosing a bitmap and a chunk number.
#include "Selection.h"

#include <string>

#include "BitmapChunks.h"
#include "TagTable.h"

CommandOutcome SelectBitmap(MapState& state, WindowOperations& window) {
  const std::string name = window.List1Text();
  if (!name.empty()) {
    window.SetEnabled(Control::Combo1, true);
    window.SetEnabled(Control::Option1, true);
    window.SetEnabled(Control::Option2, true);
  }
  // Only bitmaps are compared: a shader or a model often bears a bitmap's path too. The last
  // bitmap bearing the name wins.
  for (std::size_t i = 0; i < state.tagMetaOffsets.size(); ++i) {
    if (state.tagClasses[i] == kBitmapClass && state.tagNames[i + 1] == name) state.bitmapMeta = state.tagMetaOffsets[i];
  }
  window.ClearCombo1();  // and left empty when the chunk table is refused
  state.chunkCount = ReadChunkCount(state.mapBytes, state.bitmapMeta);
  RequireChunkTableInside(state.mapBytes, state.bitmapMeta, state.metaMagic, state.chunkCount);
  for (std::int64_t k = 1; k <= state.chunkCount; ++k) window.AddCombo1(std::to_string(k));
  return CommandOutcome::Done;
}

CommandOutcome SelectChunk(MapState&, WindowOperations& window) {
  if (window.List1Text().empty() || window.Combo1Text().empty()) return CommandOutcome::NothingChanged;
  window.SetEnabled(Control::Command2, true);
  return CommandOutcome::Done;
}
