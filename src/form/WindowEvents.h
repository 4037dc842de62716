// Where the window's five events enter the core. Each handler runs one command to its end; a
// failure it raises is caught here, once, and shown in a message box that says what is wrong and
// what was left unchanged.
#pragma once

#include <string>

#include "commands/CommandOutcome.h"
#include "commands/InternalizeChunk.h"
#include "map/MapState.h"
#include "internalize/Placement.h"
#include "form/WindowOperations.h"

namespace sablewren {

inline constexpr const char* kMapFilter = "Halo 2 Map(*.map)|*.map";
inline constexpr const char* kPictureFilter = "Pictures (*.dds *.png *.tga)|*.dds;*.png;*.tga";

// Window load: the compact height.
void WindowLoad(MapState& state, WindowOperations& window);

// Open command (Command1): choose a map in CMD1, read it whole, show its header and bitmaps.
// A map that cannot be read or is damaged leaves the open one, its caption and list as they were.
CommandOutcome ClickCommand1(MapState& state, WindowOperations& window);

// The open command on a map given at start (the window's argument), as if chosen in CMD1; the
// window holds it as CMD1's file name.
CommandOutcome OpenGivenMap(MapState& state, WindowOperations& window, const std::string& path);

// Click on List1 and on Combo1: choosing a bitmap and a chunk number.
CommandOutcome ClickList1(MapState& state, WindowOperations& window);
CommandOutcome ClickCombo1(MapState& state, WindowOperations& window);

// Click on Command2: the internalize command for the chunk chosen in List1 and Combo1, with the
// method chosen in Option1 and Option2 and the shared map chosen in CMD2.
CommandOutcome ClickCommand2(MapState& state, WindowOperations& window, const SaveSteps& steps = {});

// The preview's "Replace..." on `chunk`, once a picture file was chosen in the picture dialog
// (kPictureFilter): the question naming the chunk, the file, the resize the chunk needs it to
// take (NeededResize), the format and mipmaps to be written, where the data goes, where the old
// data stays and that the map is resigned; on Yes the picture imported (ImportChunk), resized so,
// with the method chosen in Option1 and Option2, the map signed in the same save and shown afresh
// as after an internalize. A refusal is shown as every refusal is.
CommandOutcome ReplacePicture(MapState& state, WindowOperations& window, const ChunkRef& chunk, const std::string& picture);

}  // namespace sablewren
