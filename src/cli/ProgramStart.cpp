// The command line's arguments in UTF-8 and its console in UTF-8.
#include "cli/ProgramStart.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace sablewren {

#ifdef _WIN32

namespace {

std::string Utf8Of(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.pop_back();  // the terminating null
  return text;
}

UINT consoleCodePage = 0;

void RestoreConsoleCodePage() { SetConsoleOutputCP(consoleCodePage); }

std::vector<std::string> ArgumentTexts(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};  // as the system gave them
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) texts.push_back(Utf8Of(wide[i]));
  LocalFree(wide);
  return texts;
}

}  // namespace

void ShowUtf8OnConsole() {
  consoleCodePage = GetConsoleOutputCP();
  if (consoleCodePage == 0 || consoleCodePage == CP_UTF8) return;  // no console, or UTF-8 already
  if (SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreConsoleCodePage);
}

#else

namespace {

std::vector<std::string> ArgumentTexts(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace

void ShowUtf8OnConsole() {}

#endif

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  // Setting either turns off glibc's own adjustment of both, so both are set: its largest
  // threshold, and the free memory kept at the top of a heap before it is trimmed.
  constexpr int kLargestHeapBlock = 32 << 20;
  constexpr int kKeptFreeMemory = 256 << 20;
  (void)mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  (void)mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
#endif
}

Utf8Arguments::Utf8Arguments(int argc, char** argv) : texts_(ArgumentTexts(argc, argv)) {
  for (std::string& text : texts_) pointers_.push_back(text.data());
  pointers_.push_back(nullptr);
}

}  // namespace sablewren
