// Why a file operation failed, in the user's words.
#include "FileReason.h"

#include <cctype>
#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace sablewren {

// Turns errno values and Windows error codes into short phrases that can stand inside a longer
// message, and converts paths to and from UTF-8 text. Windows codes with an errno counterpart go
// through FileReason, so both kinds of error share one wording. Other codes take the system's own
// message with its first letter made lowercase.
std::string FileReason(int errnum) {
  switch (errnum) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return "the disk is full";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EROFS:
      return "the file system is read-only";
    case ENOENT:
      return "it does not exist";
    case EISDIR:
      return "it is a directory";
    default: {
      std::string text = std::generic_category().message(errnum);
      // The cast matters: tolower is undefined for a negative char, which a non-ASCII first byte
      // can be.
      if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
      return text;
    }
  }
}

#ifdef _WIN32
std::string WindowsFileReason(unsigned long error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileReason(ENOSPC);
    case ERROR_ACCESS_DENIED:
      return FileReason(EACCES);
    case ERROR_WRITE_PROTECT:
      return FileReason(EROFS);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return FileReason(ENOENT);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "another program holds it open and does not share it";
    default: {
      // "The device is not ready.\r\n" as "the device is not ready".
      std::string text = std::system_category().message(static_cast<int>(error));
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' ')) {
        text.pop_back();
      }
      if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
      return text;
    }
  }
}
#endif

// The char8_t string tells the path constructor that the bytes are UTF-8; on Windows a plain
// std::string would be read in the active code page.
std::filesystem::path PathFromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Copies byte by byte because u8string() yields char8_t, which does not convert to std::string.
std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace sablewren
