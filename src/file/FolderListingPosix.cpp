// The entries of a folder, by std::filesystem: POSIX takes paths of any length.
#include "file/FolderListing.h"

#include <system_error>

#include "file/FileReason.h"

namespace sablewren {

namespace fs = std::filesystem;

FolderListing ListFolder(const fs::path& folder) {
  FolderListing listing;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    const fs::file_status status = fs::status(it->path(), kind);  // a link followed
    listing.entries.push_back({it->path(), fs::is_directory(status), fs::is_regular_file(status), it->is_symlink(kind)});
  }
  if (ec) listing.failure = FileReason(ec.value());
  return listing;
}

}  // namespace sablewren
