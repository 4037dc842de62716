// Where the window's five events enter the core. Each handler runs one command to its end; a
// MapError it raises is caught here, once, and shown in a message box that says what is wrong
// and what was left unchanged.
#pragma once

#include <string>

#include "CommandOutcome.h"
#include "MapState.h"
#include "Placement.h"
#include "WindowOperations.h"

inline constexpr const char* kMapFilter = "Halo 2 Map(*.map)|*.map";

// Window load: the compact height.
void WindowLoad(MapState& state, WindowOperations& window);

// Open command (Command1): choose a map in CMD1, read it whole, show its header and bitmaps.
// A map that cannot be read or is damaged leaves the open one, its caption and list as they were.
CommandOutcome ClickCommand1(MapState& state, WindowOperations& window);

// Click on List1 and on Combo1: choosing a bitmap and a chunk number.
CommandOutcome ClickList1(MapState& state, WindowOperations& window);
CommandOutcome ClickCombo1(MapState& state, WindowOperations& window);

// Click on Command2: the internalize command (the command line adds its save steps).
CommandOutcome ClickCommand2(MapState& state, WindowOperations& window, const SaveSteps& steps = {});

// Not an event of the window: the command line's batch over every chunk in a shared map.
CommandOutcome InternalizeEveryChunk(MapState& state, WindowOperations& window, const std::string& sharedFolder,
                                     PlacementMethod method, const SaveSteps& steps = {});
