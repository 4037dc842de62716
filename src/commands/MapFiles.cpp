// The maps a command is given.
#include "commands/MapFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "file/FileReason.h"
#include "file/FolderListing.h"
#include "file/MapError.h"

namespace sablewren {

namespace {

// The extension decides, not the content; a file called just ".map" has no extension to the
// filesystem library and is left out.
bool IsMapName(const std::filesystem::path& file) {
  std::string extension = PathToUtf8(file.extension());
  // Only A to Z are folded, whatever the locale: 'M' - 'A' + 'a' gives 'm', and other UTF-8 bytes
  // pass unchanged.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return extension == ".map";
}

}  // namespace

std::vector<std::string> MapFilesIn(const std::string& folder) {
  const FolderListing listing = ListFolder(PathFromUtf8(folder));
  if (!listing.failure.empty()) throw MapError("The folder " + Quoted(folder) + " could not be read (" + listing.failure + ").");
  std::vector<std::string> maps;
  for (const FolderEntry& entry : listing.entries) {
    if (IsMapName(entry.path) && entry.file) maps.push_back(PathToUtf8(entry.path));
  }
  // Byte order, so capitals sort first: "B.map" comes before "a.map".
  std::sort(maps.begin(), maps.end());
  return maps;
}

std::vector<std::string> MapsNamed(const std::vector<std::string>& arguments) {
  std::vector<std::string> maps;
  for (const std::string& argument : arguments) {
    // With an error code, a path that cannot be examined gives false instead of throwing, and the
    // argument is kept.
    std::error_code ec;
    if (!std::filesystem::is_directory(PathFromUtf8(argument), ec)) {
      maps.push_back(argument);
      continue;
    }
    // Sorted within this folder only: arguments keep their order, and a map named twice stays
    // twice.
    const std::vector<std::string> inside = MapFilesIn(argument);
    maps.insert(maps.end(), inside.begin(), inside.end());
  }
  return maps;
}

}  // namespace sablewren
