// The open dialogs and message boxes Form1 shows, behind one seam: the program uses the system's,
// the tests answer through their own without a modal loop.
#pragma once

#include <string>

#include <windows.h>

#include "form/WindowOperations.h"

namespace sablewren {

class Prompter {
 public:
  virtual ~Prompter() = default;
  // The chosen file's full path; empty when the user cancels. `filter` is in the system's form
  // (Win32Filter); `current` is the file the dialog holds from its last choice, shown in it.
  virtual std::wstring ChooseFile(HWND owner, const std::wstring& filter, const std::wstring& current) = 0;
  // Modal, titled "Sablewren", no icon; the first button is the default.
  virtual MessageAnswer Ask(HWND owner, const std::wstring& text, MessageButtons buttons) = 0;
};

// The system's classic open dialog and message box.
class SystemPrompter : public Prompter {
 public:
  std::wstring ChooseFile(HWND owner, const std::wstring& filter, const std::wstring& current) override;
  MessageAnswer Ask(HWND owner, const std::wstring& text, MessageButtons buttons) override;
};

// "Halo 2 Map(*.map)|*.map" (description|pattern, pairs) as the open dialog takes it: each part
// ended by a null character, and the list by a second one.
[[nodiscard]] std::wstring Win32Filter(const std::string& filter);

}  // namespace sablewren
