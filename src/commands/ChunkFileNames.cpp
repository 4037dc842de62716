// The file each chunk's picture has in a folder of pictures.
#include "commands/ChunkFileNames.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "file/FileReason.h"
#include "map/BitmapChunks.h"

namespace sablewren {

namespace {

// Windows drops a folder name's trailing dots and spaces: "fx." and "fx " are the folder "fx".
std::string WithoutTrailingDotsAndSpaces(std::string part) {
  while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
  return part;
}

// Windows opens a device, not a file, for these names, whatever extension follows them.
bool IsDeviceName(const std::string& part) {
  std::string base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  const std::string folded = FoldedName(base);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (folded == device) return true;
  }
  if (folded.size() < 4 || (folded.compare(0, 3, "COM") != 0 && folded.compare(0, 3, "LPT") != 0)) return false;
  const std::string_view port = std::string_view(folded).substr(3);
  // 1 to 9, or the superscripts ¹ ² ³ (in UTF-8).
  return (port.size() == 1 && port[0] >= '1' && port[0] <= '9') || port == "\xC2\xB9" || port == "\xC2\xB2" ||
         port == "\xC2\xB3";
}

// Why `part` of a tag name can be no file's or folder's name; empty if it can.
std::string WhyNoName(const std::string& part, bool wholeName) {
  if (part == "." || part == "..") return "it has a \"" + part + "\" part, which would lead out of the folder of pictures";
  if ((part.empty() && !wholeName) ||
      std::any_of(part.begin(), part.end(), [](char c) { return c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20; })) {
    return "its part \"" + part + "\" cannot be a file or folder name";
  }
  return "";
}

// The folders and the file of a chunk as they are written: the tag name's parts, the folders
// without trailing dots and spaces, the file with "_N". None where they cannot be, and `why`.
std::vector<std::string> WrittenParts(const std::string& tagName, std::int64_t number, std::string& why) {
  if (!tagName.empty() && (tagName.front() == '\\' || tagName.front() == '/')) {
    why = "it is an absolute path";
    return {};
  }
  std::vector<std::string> parts;
  for (std::size_t from = 0;;) {
    const std::size_t to = tagName.find('\\', from);
    parts.push_back(tagName.substr(from, to == std::string::npos ? std::string::npos : to - from));
    if (to == std::string::npos) break;
    from = to + 1;
  }
  for (const std::string& part : parts) {
    if (why.empty()) why = WhyNoName(part, parts.size() == 1);
  }
  if (!why.empty()) return {};
  std::vector<std::string> written = parts;
  written.back() += '_';  // appended piece by piece: GCC 12 warns falsely on "_" + string
  written.back() += std::to_string(number);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k + 1 < parts.size()) written[k] = WithoutTrailingDotsAndSpaces(parts[k]);
    if (written[k].empty()) why = "its part \"" + parts[k] + "\" cannot be a folder name";
    if (IsDeviceName(written[k])) why = "its part \"" + parts[k] + "\" is the name of a device on Windows, which no file or folder may bear";
    if (!why.empty()) return {};
  }
  return written;
}

}  // namespace

std::string FoldedName(const std::string& utf8) {
  std::string folded;
  folded.reserve(utf8.size());
  bool afterC3 = false;  // U+00C0 to U+00FF are C3 80 to C3 BF
  for (const char ch : utf8) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') {
      c = static_cast<unsigned char>(c - 'a' + 'A');
    } else if (afterC3 && c >= 0xA0 && c <= 0xBE && c != 0xB7) {  // U+00E0 to U+00FE but the division sign
      c = static_cast<unsigned char>(c - 0x20);
    }
    afterC3 = static_cast<unsigned char>(ch) == 0xC3;
    folded.push_back(static_cast<char>(c));
  }
  return folded;
}

std::vector<ChunkFileName> ChooseChunkFileNames(const std::vector<std::pair<std::string, std::int64_t>>& chunks) {
  std::vector<ChunkFileName> names;
  names.reserve(chunks.size());
  std::map<std::string, std::filesystem::path> folders;  // each folder, folded, as it is first spelt
  std::map<std::string, int> files;                      // each file, folded, and how many chunks had it
  for (const auto& [tagName, number] : chunks) {
    ChunkFileName& name = names.emplace_back();
    const std::vector<std::string> parts = WrittenParts(tagName, number, name.why);
    if (parts.empty()) continue;
    std::string key;
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
      key += FoldedName(parts[k]) + "\\";
      name.stem = folders.try_emplace(key, name.stem / PathFromUtf8(parts[k])).first->second;
    }
    key += FoldedName(parts.back());
    name.stem /= PathFromUtf8(parts.back());
    // No tag's own file ends in "-K", since it always ends in "_N".
    if (const int before = files[key]++; before > 0) name.stem = WithEnding(name.stem, '-' + std::to_string(before + 1));
  }
  return names;
}

std::vector<ChunkFile> ChunkFilesOf(const ByteImage& mapBytes, const MapLayout& layout, const TagTable& tags) {
  std::vector<ChunkFile> files;
  std::vector<std::pair<std::string, std::int64_t>> named;
  for (const std::size_t entry : BitmapEntries(tags, layout.tagCount)) {
    const std::int64_t count = ReadCheckedChunkCount(mapBytes, tags.tagMetaOffsets[entry], layout.metaMagic);
    for (std::int64_t number = 1; number <= count; ++number) {
      files.push_back({entry, number, {}});
      named.emplace_back(tags.NameOf(entry), number);
    }
  }
  std::vector<ChunkFileName> names = ChooseChunkFileNames(named);
  for (std::size_t i = 0; i < files.size(); ++i) files[i].name = std::move(names[i]);
  return files;
}

std::filesystem::path WithEnding(std::filesystem::path path, const std::string& ending) {
  path += PathFromUtf8(ending);
  return path;
}

}  // namespace sablewren
