// Opening the map and shared map files for reading, and saving the map.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "file/ByteImage.h"
#include "file/FileSource.h"
#include "file/FileStamp.h"
#include "map/ImageEdit.h"

namespace sablewren {

// A file opened for reading with its length. A missing, unreadable, empty or non-regular file is a
// MapError naming the path and the reason.
struct OpenedFile {
  std::ifstream stream;
  std::int64_t length = 0;
};
[[nodiscard]] OpenedFile OpenForReading(const std::string& path);

// Refuses (MapChangedOnDisk) a map file that is no longer the one `read` describes.
void RequireUnchangedOnDisk(const std::string& path, const FileStamp& read);

// The map saved as the file it was read from with only the changes `edit` made to `image` (and
// its insertion, in front of the bytes it moves up): the rest is taken from the old file by the
// file system or the kernel. `signedEnd`: the map is signed to that offset in the same save. The
// map must still be the file `read` describes; returns the stamp of the saved file.
FileStamp SaveMapChanges(const std::string& path, const ByteImage& image, const ImageEdit& edit, const FileStamp& read,
                         std::optional<std::int64_t> signedEnd = std::nullopt);

// Refuses (MapError), before any work is done, a map whose file is protected against writing or
// that a save could not replace without losing what it carries (see ProbeReplace).
void RequireSavable(const std::string& path);

// A copy of the file `from` as the new file `to`, written atomically; MapError when `to` exists.
// Returns the stamp of the copy.
FileStamp CopyToNewFile(const std::string& from, const std::string& to);

// Refuses (MapError) a backup path that names an existing file, or one in a folder where no new
// file can be made (missing, read-only, not the user's to write).
void RequireNewFile(const std::string& path);

// Removes the file `path` if it is still the file `made` describes: a copy this run made and
// no longer wants, never a file another program put there meanwhile.
void RemoveIfUnchanged(const std::string& path, const FileStamp& made);

}  // namespace sablewren
