// Why a file operation failed, in the user's words.
#include "file/FileReason.h"

#include <cctype>
#include <cerrno>
#include <system_error>

namespace sablewren {

// Maps errno values to short phrases that end a message, with the system's text for the rest, and
// converts paths between UTF-8 text and the platform's form.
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
      // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
      if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
      return text;
    }
  }
}

std::filesystem::path PathFromUtf8(const std::string& text) {
  // A u8string is decoded as UTF-8; a plain string would be read in the platform's own narrow
  // encoding.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace sablewren
