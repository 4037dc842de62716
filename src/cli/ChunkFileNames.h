// The file each chunk's picture has in a folder of pictures, which extract --all writes and
// import --all reads: the tag name's backslashes as folders, then "_N" (N the chunk's number) and
// the extension.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace sablewren {

// The path of the chunk's file inside the folder, without its extension. A tag name comes from
// the map: one that would leave the folder (an absolute path, a "." or ".." part), or holds what
// no file name should (a slash, a colon, a control character, an empty part), gives none, and
// `why` says which.
[[nodiscard]] std::optional<std::filesystem::path> ChunkFileStem(const std::string& tagName, std::int64_t number,
                                                                 std::string& why);

// `path` with `ending` (".png") after its last part.
[[nodiscard]] std::filesystem::path WithEnding(std::filesystem::path path, const std::string& ending);

}  // namespace sablewren
