// Form1 as both windows draw it: one table of its controls (kind, caption, place in layout units
// of 1/1440 inch) and their pixels at 96 dpi (15 units a pixel), which each window scales.
#pragma once

#include <array>
#include <cstddef>

#include "form/WindowOperations.h"

namespace sablewren {

constexpr int Px(int units) { return units / 15; }

inline constexpr int kForm1ClientWidthUnits = 6225;
inline constexpr int kForm1ClientWidth = Px(kForm1ClientWidthUnits);  // 415 px; the width never changes

// The client height of each window height: the outer height less the title bar and frame of
// 375 units the layout was made for.
constexpr int Form1ClientHeight(WindowHeight height) { return Px(static_cast<int>(height) - 375); }

// Every control of Form1, in the table's order.
enum class Form1Control { Command1, List1, Label2, Combo1, Option1, Option2, Label1, Command2, PB1 };

// What a control is; each window makes its own kind of it.
enum class ControlKind { PushButton, ListBox, Label, DropDownList, OptionButton, ProgressBar };

struct Form1Place {
  Form1Control control;
  ControlKind kind;
  const char* caption;  // empty for a control without one
  int left, top, width, height;

  [[nodiscard]] constexpr int right() const { return left + width; }
  [[nodiscard]] constexpr int bottom() const { return top + height; }
};

// Row by row, from the top. Where two controls overlap, the later lies over the earlier: Combo1
// over the end of Label2, Option2 over the end of Option1.
inline constexpr std::array<Form1Place, 9> kForm1Controls{{
    {Form1Control::Command1, ControlKind::PushButton, "Open Halo 2 Map!", 120, 120, 6015, 375},
    {Form1Control::List1, ControlKind::ListBox, "", 120, 600, 6015, 2985},
    {Form1Control::Label2, ControlKind::Label, "Select Bitmaps Reflexive Number", 120, 3720, 2655, 375},
    {Form1Control::Combo1, ControlKind::DropDownList, "", 2640, 3720, 3495, 315},
    {Form1Control::Option1, ControlKind::OptionButton, "Use The Proper Method", 1440, 4080, 2895, 375},
    {Form1Control::Option2, ControlKind::OptionButton, "Use The Non-Proper Method", 3600, 4080, 2895, 375},
    {Form1Control::Label1, ControlKind::Label, "Select Method", 120, 4200, 1215, 255},
    {Form1Control::Command2, ControlKind::PushButton, "Internalize Bitmap!", 120, 4560, 6015, 375},
    {Form1Control::PB1, ControlKind::ProgressBar, "", 120, 5040, 6015, 375},
}};

constexpr std::size_t IndexOf(Form1Control control) { return static_cast<std::size_t>(control); }

constexpr const Form1Place& PlaceOf(Form1Control control) { return kForm1Controls[IndexOf(control)]; }

static_assert([] {
  for (std::size_t i = 0; i < kForm1Controls.size(); ++i) {
    if (IndexOf(kForm1Controls[i].control) != i) return false;
  }
  return true;
}(), "the table lists the controls in the order of Form1Control");

// Whether `over` hides part of the row across the middle of `under`, where its caption is drawn:
// it comes later in the table, and its rectangle takes in a part of that row.
constexpr bool Covers(const Form1Place& over, const Form1Place& under) {
  const int middle = under.top + under.height / 2;
  return IndexOf(over.control) > IndexOf(under.control) && over.left < under.right() && under.left < over.right() &&
         over.top <= middle && middle < over.bottom();
}

// The order the keyboard's Tab moves the focus in; a window skips disabled controls.
inline constexpr std::array<Form1Control, 6> kForm1TabOrder{Form1Control::List1,  Form1Control::Command1,
                                                            Form1Control::Command2, Form1Control::Combo1,
                                                            Form1Control::Option1, Form1Control::Option2};

// The control of Form1 that the window operations name.
constexpr Form1Control Form1ControlOf(Control control) {
  switch (control) {
    case Control::Combo1: return Form1Control::Combo1;
    case Control::Command2: return Form1Control::Command2;
    case Control::Option1: return Form1Control::Option1;
    case Control::Option2: return Form1Control::Option2;
  }
  return Form1Control::Command1;
}

// The window's title before a map is opened (MapCaption names the map once one is).
inline constexpr const char* kForm1Title = "Sablewren - Kestrune";

}  // namespace sablewren
