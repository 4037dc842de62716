// The rule both windows size their font by. The layout was drawn for a small interface font:
// each window takes the largest size up to 8 points at which every caption fits in the part of
// its control that no other control covers, and the text's height fits the shortest control.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "form/Form1Layout.h"

namespace sablewren {

// A caption and the room it has, in pixels at 96 dpi (a window scales them as it scales its
// controls). An option button's caption also shares its room with the button's round indicator.
struct CaptionRoom {
  Form1Control control;
  std::string text;
  int room = 0;
  bool besideIndicator = false;
};

// Form1's captions, in the table's order, each with its room: from its control's left edge to the
// first of its right edge, the window's edge and the left edge of a control lying over it; a push
// button's frame and padding taken off.
[[nodiscard]] const std::vector<CaptionRoom>& Form1CaptionRooms();

// The text height every caption must keep within, in pixels at 96 dpi (the labels' height).
inline constexpr int kCaptionHeight = 17;

// The largest size from 8 points down to 5, in half points, for which `fits` holds; 5 when none.
[[nodiscard]] double FittingPoints(const std::function<bool(double points)>& fits);

}  // namespace sablewren
