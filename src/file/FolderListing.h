// The entries of a folder, listed by a call that takes paths of any length: on Windows past the
// 260 characters that the C runtime's listing (and so std::filesystem's) stops at.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sablewren {

struct FolderEntry {
  std::filesystem::path path;  // the folder's path joined with the entry's name
  bool folder = false;         // a folder, or a link to one
  bool file = false;           // a regular file, or a link to one
  bool link = false;           // a symbolic link (a reparse point on Windows), whose target's kind the two above give
};

struct FolderListing {
  std::vector<FolderEntry> entries;  // every entry but "." and "..", in the order the system gives them
  std::string failure;               // why the folder could not be listed (FileReason's words); empty when it was
};

[[nodiscard]] FolderListing ListFolder(const std::filesystem::path& folder);

}  // namespace sablewren
