// The file each chunk's picture has in a folder of pictures, which extract --all writes and
// import --all reads: chosen once for the whole map, by the same rules on every platform.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "file/ByteImage.h"
#include "map/MapLayout.h"
#include "map/TagTable.h"

namespace sablewren {

// A chunk's file inside the folder, without its extension; or, where the tag name cannot be a
// file's, why not.
struct ChunkFileName {
  std::filesystem::path stem;  // empty when refused
  std::string why;
};

// The files of a list of chunks, each given by its bitmap's name and its number, in the list's
// order: the name's backslashes as folders, then "_N". A name that would leave the folder (an
// absolute path, a "." or ".." part) or holds what no file name should (a slash, a colon, a
// control character, an empty part, a name Windows keeps for a device such as CON or COM1) gets
// none. Names are told apart as Windows tells files apart, so that a folder made on one system
// serves on the other: a folder's trailing dots and spaces are dropped, a folder is spelt as the
// first chunk in it spells it, and a file that Windows would take for an earlier one (letters of
// either case) is the later "NAME_N-2", "-3", ...
[[nodiscard]] std::vector<ChunkFileName> ChooseChunkFileNames(const std::vector<std::pair<std::string, std::int64_t>>& chunks);

// One chunk of the map and its file.
struct ChunkFile {
  std::size_t entry = 0;    // its bitmap's tag entry
  std::int64_t number = 0;  // from 1
  ChunkFileName name;
};

// Every chunk of every bitmap of the map, in tag index order and then chunk order, with its file.
[[nodiscard]] std::vector<ChunkFile> ChunkFilesOf(const ByteImage& mapBytes, const MapLayout& layout, const TagTable& tags);

// A name as Windows compares names: every letter in upper case, those of ISO-8859-1 too.
[[nodiscard]] std::string FoldedName(const std::string& utf8);

// `path` with `ending` (".png") after its last part.
[[nodiscard]] std::filesystem::path WithEnding(std::filesystem::path path, const std::string& ending);

}  // namespace sablewren
