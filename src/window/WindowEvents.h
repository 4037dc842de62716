// Where the window's five events enter the core. Each handler runs one command to its end; a
// MapError it raises is caught here, once, and shown in a message box that says what is wrong
// and what was left unchanged.
#pragma once

#include "MapState.h"
#include "WindowOperations.h"

enum class CommandOutcome {
  Done,             // the command did its work
  NothingChanged,   // cancelled, or nothing to do
  AlreadyInternal,  // "Bitmap Is Already Internal."
  Declined,         // the proper method's question answered No
  Refused           // a MapError was shown; nothing was changed
};

inline constexpr const char* kMapFilter = "Halo 2 Map(*.map)|*.map";

// Window load: the compact height.
void WindowLoad(MapState& state, WindowOperations& window);

// Open command (Command1): choose a map in CMD1, read it whole, show its header and bitmaps.
// A map that cannot be read or is damaged leaves the open one, its caption and list as they were.
CommandOutcome ClickCommand1(MapState& state, WindowOperations& window);
