// The map as the window shows it.
#include "form/MapDisplay.h"

#include <utility>

#include "map/TagTable.h"

namespace sablewren {

void DisableSelection(WindowOperations& window) {
  window.SetEnabled(Control::Combo1, false);
  window.SetEnabled(Control::Command2, false);
  window.SetEnabled(Control::Option1, false);
  window.SetEnabled(Control::Option2, false);
}

void OpenMap(const MapState& state, WindowOperations& window) {
  // A selection made in the former map must not carry over; SelectBitmap and SelectChunk enable
  // these controls again.
  DisableSelection(window);
  window.SetCaption(MapCaption(state.layout.mapName));
}

void GetTags(const MapState& state, WindowOperations& window) {
  window.ClearList1();
  // Names go in by tag index without removing duplicates; SelectBitmap later resolves a shared
  // name to its last bitmap.
  for (std::size_t i = 0; i < state.tags.tagClasses.size(); ++i) {
    if (IsBitmap(state.tags, i)) window.AddList1(state.tags.NameOf(i));
  }
}

void ShowMapView(MapState& state, WindowOperations& window, MapView view) {
  // The state must hold the new view first, since OpenMap and GetTags read the layout and tags
  // from it.
  StoreMapView(state, std::move(view));
  OpenMap(state, window);
  GetTags(state, window);
}

void RefreshMapView(MapState& state, WindowOperations& window) {
  ReadMapViewAgain(state);
  OpenMap(state, window);
  GetTags(state, window);
}

std::string MapCaption(const std::string& mapName) { return "Sablewren - " + mapName + " - Kestrune"; }

}  // namespace sablewren
