// The window classes of the program's own windows.
#include "win32/WindowClass.h"

namespace sablewren {

namespace {

// Registers a window class under a given name with the calling module, after asking the system
// whether that name is already known there, so windows of one class can each call it before being
// created.
constexpr int kIconResource = 1;

}  // namespace

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW known{};
  known.cbSize = sizeof known;
  if (GetClassInfoExW(instance, name, &known)) return;
  WNDCLASSEXW window{};
  window.cbSize = sizeof window;
  window.lpfnWndProc = procedure;
  window.hInstance = instance;
  window.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, 32, 32, 0));
  window.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, 16, 16, 0));
  window.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The system expects a colour index plus one here, so that index 0 is not taken for a null
  // brush.
  window.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window.lpszClassName = name;
  RegisterClassExW(&window);
}

}  // namespace sablewren
