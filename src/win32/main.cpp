// sablewren.exe: the window on Windows.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "win32/Form1.h"

using namespace sablewren;

namespace {

// The map named on the command line, as a full path; empty when none is.
std::wstring MapAtStart() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring path;
  if (arguments != nullptr && count > 1) {
    const DWORD size = GetFullPathNameW(arguments[1], 0, nullptr, nullptr);
    std::vector<wchar_t> full(size + 1, L'\0');
    path = size != 0 && GetFullPathNameW(arguments[1], size + 1, full.data(), nullptr) != 0 ? full.data() : arguments[1];
  }
  LocalFree(arguments);
  return path;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  Form1 form;
  form.Load();
  form.Show(show);
  const std::wstring map = MapAtStart();
  if (!map.empty()) form.OpenAtStart(map);
  return form.Run();
}
