// The ids of Form1's controls (GetDlgItem finds them by these), shared with the program that
// reads the window's state from outside it in the tests.
#pragma once

namespace sablewren {

inline constexpr wchar_t kForm1ClassName[] = L"SablewrenForm1";

enum Form1ControlId : int { kCommand1 = 1, kList1, kLabel2, kCombo1, kLabel1, kOption1, kOption2, kCommand2, kPB1 };

}  // namespace sablewren
