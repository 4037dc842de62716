// The file each chunk's picture has in a folder of pictures.
#include "cli/ChunkFileNames.h"

#include <algorithm>

#include "file/FileReason.h"

namespace sablewren {

// Builds the relative path of a chunk's picture from its tag name, checking each part before it
// joins the path. Only the last part takes the chunk's number: `ui\logo` with number 2 gives the
// folder ui and the stem logo_2.
std::optional<std::filesystem::path> ChunkFileStem(const std::string& tagName, std::int64_t number, std::string& why) {
  if (!tagName.empty() && (tagName.front() == '\\' || tagName.front() == '/')) {
    why = "it is an absolute path";
    return std::nullopt;
  }
  std::filesystem::path relative;
  std::size_t from = 0;
  for (;;) {
    const std::size_t to = tagName.find('\\', from);
    const std::string part = tagName.substr(from, to == std::string::npos ? std::string::npos : to - from);
    const bool last = to == std::string::npos;
    if (part == "." || part == "..") {
      why = "it has a \"" + part + "\" part, which would lead out of the folder of pictures";
      return std::nullopt;
    }
    // An empty part passes only when the whole tag name is empty, which gives "_1" for number 1;
    // `a\` and `a\\b` are refused.
    if ((part.empty() && !(last && from == 0)) ||
        std::any_of(part.begin(), part.end(), [](char c) { return c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20; })) {
      why = "its part \"" + part + "\" cannot be a file or folder name";
      return std::nullopt;
    }
    if (last) {
      relative /= PathFromUtf8(part + "_" + std::to_string(number));
      return relative;
    }
    relative /= PathFromUtf8(part);
    from = to + 1;
  }
}

std::filesystem::path WithEnding(std::filesystem::path path, const std::string& ending) {
  // += adds no separator, and a dot in the name survives: a.b_1 becomes a.b_1.png.
  path += PathFromUtf8(ending);
  return path;
}

}  // namespace sablewren
