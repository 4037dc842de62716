// The system's dialogs.
#include "win32/Prompter.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "win32/WideText.h"

namespace sablewren {

namespace {

// Room for a long path (the manifest lets the program open paths beyond MAX_PATH).
constexpr std::size_t kPathRoom = 32768;

// The program's other windows disabled while a dialog or message box of `owner` is up, as the
// system disables the owner alone: no command can start in the main window while the preview
// asks for a picture, nor in the preview while the main window asks a question.
class ProgramModal {
 public:
  explicit ProgramModal(HWND owner) : owner_(GetAncestor(owner, GA_ROOT)) {
    EnumThreadWindows(GetCurrentThreadId(), &ProgramModal::Disable, reinterpret_cast<LPARAM>(this));
  }
  ~ProgramModal() {
    for (HWND window : disabled_) EnableWindow(window, TRUE);
  }
  ProgramModal(const ProgramModal&) = delete;
  ProgramModal& operator=(const ProgramModal&) = delete;

 private:
  static BOOL CALLBACK Disable(HWND window, LPARAM self) {
    auto& modal = *reinterpret_cast<ProgramModal*>(self);
    if (window != modal.owner_ && IsWindowVisible(window) && IsWindowEnabled(window)) {
      EnableWindow(window, FALSE);
      modal.disabled_.push_back(window);
    }
    return TRUE;
  }

  HWND owner_;
  std::vector<HWND> disabled_;
};

}  // namespace

std::wstring SystemPrompter::ChooseFile(HWND owner, const std::wstring& filter, const std::wstring& current) {
  std::vector<wchar_t> file(kPathRoom, L'\0');
  current.copy(file.data(), std::min(current.size(), kPathRoom - 1));
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  // An existing file, as the Linux window asks; the program's working folder left alone.
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  const ProgramModal modal(owner);
  if (!GetOpenFileNameW(&dialog)) return {};  // cancelled (or the dialog failed: nothing chosen)
  return file.data();
}

MessageAnswer SystemPrompter::Ask(HWND owner, const std::wstring& text, MessageButtons buttons) {
  const UINT kind = (buttons == MessageButtons::YesNo ? MB_YESNO : MB_OK) | MB_DEFBUTTON1 | MB_APPLMODAL;
  const ProgramModal modal(owner);
  const int answer = MessageBoxW(owner, text.c_str(), L"Sablewren", kind);
  if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  return answer == IDYES ? MessageAnswer::Yes : MessageAnswer::No;
}

std::wstring SystemPrompter::ChooseAction(HWND owner, const std::vector<std::wstring>& actions, POINT at) {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return {};
  for (std::size_t i = 0; i < actions.size(); ++i) AppendMenuW(menu, MF_STRING, i + 1, actions[i].c_str());
  const UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
  const BOOL chosen = TrackPopupMenuEx(menu, align | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x,
                                       at.y, owner, nullptr);
  DestroyMenu(menu);
  if (chosen <= 0 || static_cast<std::size_t>(chosen) > actions.size()) return {};
  return actions[static_cast<std::size_t>(chosen) - 1];
}

std::wstring Win32Filter(const std::string& filter) {
  std::wstring parts = Wide(filter);
  for (wchar_t& c : parts) {
    if (c == L'|') c = L'\0';
  }
  parts.push_back(L'\0');
  parts.push_back(L'\0');
  return parts;
}

}  // namespace sablewren
