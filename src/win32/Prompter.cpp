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
  if (!GetOpenFileNameW(&dialog)) return {};  // cancelled (or the dialog failed: nothing chosen)
  return file.data();
}

MessageAnswer SystemPrompter::Ask(HWND owner, const std::wstring& text, MessageButtons buttons) {
  const UINT kind = (buttons == MessageButtons::YesNo ? MB_YESNO : MB_OK) | MB_DEFBUTTON1 | MB_APPLMODAL;
  const int answer = MessageBoxW(owner, text.c_str(), L"Sablewren", kind);
  if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  return answer == IDYES ? MessageAnswer::Yes : MessageAnswer::No;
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
