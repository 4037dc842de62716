// The entries of a folder, by FindFirstFileExW on the path in its \\?\ form, which no length limits.
#include "file/FolderListing.h"

#include <windows.h>

#include "file/WindowsFileIo.h"

namespace sablewren {

namespace fs = std::filesystem;

namespace {

// `path` made absolute in the \\?\ form ("\\?\C:\...", "\\?\UNC\server\share\..."), which the
// wide calls take past MAX_PATH whatever the system's long path setting.
std::wstring ExtendedLength(const fs::path& path) {
  const std::wstring given = path.native();
  if (given.rfind(LR"(\\?\)", 0) == 0) return given;
  const DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return given;
  std::wstring full(needed, L'\0');
  const DWORD got = GetFullPathNameW(given.c_str(), needed, full.data(), nullptr);
  if (got == 0 || got >= needed) return given;
  full.resize(got);
  if (full.rfind(LR"(\\?\)", 0) == 0 || full.rfind(LR"(\\.\)", 0) == 0) return full;
  if (full.rfind(LR"(\\)", 0) == 0) return LR"(\\?\UNC\)" + full.substr(2);
  return LR"(\\?\)" + full;
}

}  // namespace

FolderListing ListFolder(const fs::path& folder) {
  FolderListing listing;
  std::wstring pattern = ExtendedLength(folder);
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    // No entry at all (a drive's empty root) is an empty folder; anything else, no folder listed.
    if (GetLastError() != ERROR_FILE_NOT_FOUND) listing.failure = WindowsFileReason(GetLastError());
    return listing;
  }
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool isDevice = (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0;
    const bool isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    listing.entries.push_back({folder / name, isFolder, !isFolder && !isDevice, isLink});
  } while (FindNextFileW(find, &found));
  if (GetLastError() != ERROR_NO_MORE_FILES) listing.failure = WindowsFileReason(GetLastError());
  FindClose(find);
  return listing;
}

}  // namespace sablewren
