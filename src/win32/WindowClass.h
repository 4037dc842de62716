// The window classes of the program's own windows (the main window, the preview): each with the
// program's icons, the arrow, and the colour the system draws dialogs in behind its controls.
#pragma once

#include <windows.h>

namespace sablewren {

// Registers the class `name` with `procedure`, once; later calls change nothing.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure);

}  // namespace sablewren
