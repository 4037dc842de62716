// The open dialogs, message boxes and context menus the windows show, behind one seam: the program uses the system's,
// the tests answer through their own without a modal loop.
#pragma once

#include <string>
#include <vector>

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
  // A context menu of `actions` at the screen point `at`; the one chosen, or empty.
  virtual std::wstring ChooseAction(HWND owner, const std::vector<std::wstring>& actions, POINT at) = 0;
};

// The system's classic open dialog, message box and popup menu.
class SystemPrompter : public Prompter {
 public:
  std::wstring ChooseFile(HWND owner, const std::wstring& filter, const std::wstring& current) override;
  MessageAnswer Ask(HWND owner, const std::wstring& text, MessageButtons buttons) override;
  std::wstring ChooseAction(HWND owner, const std::vector<std::wstring>& actions, POINT at) override;
};

// "Halo 2 Map(*.map)|*.map" (description|pattern, pairs) as the open dialog takes it: each part
// ended by a null character, and the list by a second one.
[[nodiscard]] std::wstring Win32Filter(const std::string& filter);

}  // namespace sablewren
