// The font rule of both windows.
#include "form/CaptionFit.h"

#include <algorithm>

namespace sablewren {

namespace {

constexpr int kButtonMargins = 12;  // a push button's frame and padding on both sides

// The room of the caption of the table's row `at`.
int RoomOf(std::size_t at) {
  const Form1Place& place = kForm1Controls[at];
  int right = std::min(place.right(), kForm1ClientWidthUnits);
  for (std::size_t above = at + 1; above < kForm1Controls.size(); ++above) {
    const Form1Place& other = kForm1Controls[above];
    if (Covers(other, place) && other.left > place.left) right = std::min(right, other.left);
  }
  return Px(right - place.left) - (place.kind == ControlKind::PushButton ? kButtonMargins : 0);
}

}  // namespace

const std::vector<CaptionRoom>& Form1CaptionRooms() {
  static const std::vector<CaptionRoom> rooms = [] {
    std::vector<CaptionRoom> captions;
    for (std::size_t i = 0; i < kForm1Controls.size(); ++i) {
      const Form1Place& place = kForm1Controls[i];
      if (*place.caption == '\0') continue;
      captions.push_back({place.control, place.caption, RoomOf(i), place.kind == ControlKind::OptionButton});
    }
    return captions;
  }();
  return rooms;
}

double FittingPoints(const std::function<bool(double points)>& fits) {
  for (double points = 8.0; points > 5.0; points -= 0.5) {
    if (fits(points)) return points;
  }
  return 5.0;
}

}  // namespace sablewren
