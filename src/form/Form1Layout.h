// Form1's measures as both windows draw them: layout units of 1/1440 inch, and their pixels at
// 96 dpi (15 units a pixel), which each window scales for its screen.
#pragma once

#include "form/WindowOperations.h"

namespace sablewren {

constexpr int Px(int units) { return units / 15; }

inline constexpr int kForm1ClientWidth = Px(6225);  // 415 px; the width never changes

// The client height of each window height: the outer height less the title bar and frame of
// 375 units the layout was made for.
constexpr int Form1ClientHeight(WindowHeight height) { return Px(static_cast<int>(height) - 375); }

}  // namespace sablewren
