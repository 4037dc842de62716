// What tells one version of a file from another: the file itself (device and inode, or volume and
// file index) with its size and modification time. A save compares the map's stamp with the one
// taken when it was read, as an editor does before it writes over a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace sablewren {

struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::int64_t size = -1;      // -1: no file was stamped
  std::int64_t modified = 0;   // nanoseconds since the epoch

  [[nodiscard]] bool SameFile(const FileStamp& other) const { return device == other.device && file == other.file; }
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file the path names, a symbolic link followed; nullopt when it names nothing.
[[nodiscard]] std::optional<FileStamp> StampOf(const std::filesystem::path& path);

}  // namespace sablewren
