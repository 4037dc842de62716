// The maps a command is given.
#include "commands/MapFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "file/FileReason.h"
#include "file/MapError.h"

namespace sablewren {

namespace {

bool IsMapName(const std::filesystem::path& file) {
  std::string extension = PathToUtf8(file.extension());
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return extension == ".map";
}

}  // namespace

std::vector<std::string> MapFilesIn(const std::string& folder) {
  std::error_code ec;
  std::vector<std::string> maps;
  std::filesystem::directory_iterator it(PathFromUtf8(folder), ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code kind;
    if (IsMapName(it->path()) && it->is_regular_file(kind)) maps.push_back(PathToUtf8(it->path()));
  }
  if (ec) throw MapError("The folder " + Quoted(folder) + " could not be read (" + FileReason(ec.value()) + ").");
  std::sort(maps.begin(), maps.end());
  return maps;
}

std::vector<std::string> MapsNamed(const std::vector<std::string>& arguments) {
  std::vector<std::string> maps;
  for (const std::string& argument : arguments) {
    std::error_code ec;
    if (!std::filesystem::is_directory(PathFromUtf8(argument), ec)) {
      maps.push_back(argument);
      continue;
    }
    const std::vector<std::string> inside = MapFilesIn(argument);
    maps.insert(maps.end(), inside.begin(), inside.end());
  }
  return maps;
}

}  // namespace sablewren
