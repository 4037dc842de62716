// The pictures of a folder that extract --all wrote, matched to the map's chunks for import --all:
// each chunk's file found by the name the one rule chose for it (its letters in either case, its
// ending .png, .dds or .tga), and the picture files no chunk took.
#pragma once

#include <string>
#include <vector>

#include "commands/ImportChunk.h"
#include "map/MapState.h"

namespace sablewren {

// The chunks of a batch and their files; and the picture files of the folder no chunk took.
struct FolderPictures {
  std::vector<ImportItem> items;
  std::vector<std::string> unused;  // a line for each
};

// Every chunk of every bitmap with the file extract --all would have written for it, a PNG, DDS
// or TGA of that name (its letters in either case); a chunk without one is left alone and said
// so. A chunk with two is a refusal: which one was edited cannot be told. MapError for a folder
// that is none or cannot be read.
[[nodiscard]] FolderPictures PicturesInFolder(const MapState& state, const std::string& folder);

}  // namespace sablewren
