// The shared maps the user chose in a preview, kept for the map they were chosen for: every
// preview of that map's bitmaps reads its data from them, and opening another map forgets them.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "map/RawOffset.h"

namespace sablewren {

class SharedMapChoices {
 public:
  // The map open in the main window now; what was chosen for another is forgotten.
  void MapOpened(const std::string& mapPath) {
    if (mapPath != mapPath_) chosen_.clear();
    mapPath_ = mapPath;
  }

  // `file` chosen for the data of the map at `mapPath` that lies in `location`. A preview of a
  // map that is no longer open keeps its choice to itself.
  void Choose(const std::string& mapPath, RawLocation location, const std::string& file) {
    if (mapPath == mapPath_) chosen_[location] = file;
  }

  [[nodiscard]] std::optional<std::string> Chosen(const std::string& mapPath, RawLocation location) const {
    const auto found = chosen_.find(location);
    if (mapPath != mapPath_ || found == chosen_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::string mapPath_;
  std::map<RawLocation, std::string> chosen_;
};

}  // namespace sablewren
