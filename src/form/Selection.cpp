// Choosing a bitmap and a chunk number.
#include "form/Selection.h"

#include <string>

#include "map/BitmapChunks.h"
#include "map/TagTable.h"

namespace sablewren {

CommandOutcome SelectBitmap(MapState& state, WindowOperations& window) {
  const std::string name = window.List1Text();
  if (!name.empty()) {
    window.SetEnabled(Control::Combo1, true);
    window.SetEnabled(Control::Option1, true);
    window.SetEnabled(Control::Option2, true);
  }
  if (const auto entry = LastBitmapNamed(state.tags, name)) {  // none: the last choice stays
    state.bitmapEntry = *entry;
    state.bitmapMeta = state.tags.tagMetaOffsets[*entry];
  }
  window.ClearCombo1();  // and left empty when the chunk table is refused
  state.chunkCount = ReadCheckedChunkCount(state.mapBytes(), state.bitmapMeta, state.layout.metaMagic);
  for (std::int64_t k = 1; k <= state.chunkCount; ++k) window.AddCombo1(std::to_string(k));
  return CommandOutcome::Done;
}

CommandOutcome SelectChunk(MapState&, WindowOperations& window) {
  if (window.List1Text().empty() || window.Combo1Text().empty()) return CommandOutcome::NothingChanged;
  window.SetEnabled(Control::Command2, true);
  return CommandOutcome::Done;
}

}  // namespace sablewren
