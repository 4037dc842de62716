// The font rule of both windows.
#include "form/CaptionFit.h"

#include "form/Form1Layout.h"

namespace sablewren {

namespace {

constexpr int kButtonMargins = 12;  // a push button's frame and padding on both sides

}  // namespace

const std::vector<CaptionRoom>& Form1CaptionRooms() {
  static const std::vector<CaptionRoom> rooms{
      {Captioned::Command1, "Open Halo 2 Map!", Px(6015) - kButtonMargins, false},
      {Captioned::Label2, "Select Bitmaps Reflexive Number", Px(2640 - 120), false},  // up to Combo1
      {Captioned::Label1, "Select Method", Px(1440 - 120), false},                     // up to Option1
      {Captioned::Option1, "Use The Proper Method", Px(3600 - 1440), true},             // up to Option2
      {Captioned::Option2, "Use The Non-Proper Method", kForm1ClientWidth - Px(3600), true},  // up to the window's edge
      {Captioned::Command2, "Internalize Bitmap!", Px(6015) - kButtonMargins, false},
  };
  return rooms;
}

double FittingPoints(const std::function<bool(double points)>& fits) {
  for (double points = 8.0; points > 5.0; points -= 0.5) {
    if (fits(points)) return points;
  }
  return 5.0;
}

}  // namespace sablewren
