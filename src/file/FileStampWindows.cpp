// The stamp of a file: the Windows file information of a handle.
#include "file/FileStamp.h"

#include <windows.h>

#include "file/WindowsFileIo.h"

namespace sablewren {

std::optional<FileStamp> StampOf(const std::filesystem::path& path) {
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const FileStamp stamp = StampOfHandle(file);
  CloseHandle(file);
  if (stamp.size < 0) return std::nullopt;
  return stamp;
}

FileStamp StampOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return {};
  FileStamp s;
  s.device = info.dwVolumeSerialNumber;
  s.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  s.size = static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  // 100-nanosecond ticks; only compared, so the epoch does not matter.
  s.modified = static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                         info.ftLastWriteTime.dwLowDateTime) * 100;
  return s;
}

}  // namespace sablewren
