// Why a file operation failed, for a Windows error code.
#include <windows.h>

#include <cctype>
#include <cerrno>
#include <system_error>

#include "file/FileReason.h"
#include "file/WindowsFileIo.h"

namespace sablewren {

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

}  // namespace sablewren
