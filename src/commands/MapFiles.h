// The maps a command is given: a map file as it is named, a folder as the .map files in it (the
// game's folder: the level maps and the shared maps beside them), in the order of their names.
#pragma once

#include <string>
#include <vector>

namespace sablewren {

// The .map files of `folder` (the extension in any case; no subfolder), by name. MapError when the
// folder cannot be read.
[[nodiscard]] std::vector<std::string> MapFilesIn(const std::string& folder);

// Each argument that is a folder replaced by its .map files; the others kept as they are, to be
// refused as maps by the command that opens them.
[[nodiscard]] std::vector<std::string> MapsNamed(const std::vector<std::string>& arguments);

}  // namespace sablewren
