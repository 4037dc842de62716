// The ids of Form1's controls and of the preview's (GetDlgItem finds them by these), shared with
// the program that reads the windows' state from outside them in the tests.
#pragma once

#include "form/Form1Layout.h"

namespace sablewren {

inline constexpr wchar_t kForm1ClassName[] = L"SablewrenForm1";

// A control's id is its row in Form1's table, from 1.
constexpr int ControlId(Form1Control control) { return static_cast<int>(IndexOf(control)) + 1; }

enum Form1ControlId : int {
  kCommand1 = ControlId(Form1Control::Command1),
  kList1 = ControlId(Form1Control::List1),
  kCombo1 = ControlId(Form1Control::Combo1),
  kOption1 = ControlId(Form1Control::Option1),
  kOption2 = ControlId(Form1Control::Option2),
  kCommand2 = ControlId(Form1Control::Command2),
  kPB1 = ControlId(Form1Control::PB1),
};

inline constexpr wchar_t kPreviewClassName[] = L"SablewrenPreview";

// The preview's controls: four a chunk's panel, in the panels' order, and the words shown where
// the bitmap has no chunks.
enum class PreviewPart : int { Caption, Reason, Choose, Replace };
inline constexpr int kPreviewNoChunks = 99;
constexpr int PreviewControlId(std::size_t panel, PreviewPart part) {
  return 100 + static_cast<int>(panel) * 4 + static_cast<int>(part);
}

}  // namespace sablewren
