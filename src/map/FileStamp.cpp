// The stamp of a file: POSIX stat, or the Windows file information of a handle.
#include "FileStamp.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace sablewren {

#ifndef _WIN32
namespace {

// Reduces a file to a stamp of device, file number, size and modification time, so that two stamps
// can be compared to tell whether it is still the same, unmodified file. On POSIX a path and an
// open descriptor both end in FromStat; on Windows both end in StampOfHandle, so their stamps are
// comparable. A path that cannot be examined gives nullopt, an open file a default stamp.
FileStamp FromStat(const struct stat& st) {
  FileStamp s;
  s.device = static_cast<std::uint64_t>(st.st_dev);
  s.file = static_cast<std::uint64_t>(st.st_ino);
  s.size = static_cast<std::int64_t>(st.st_size);
#if defined(__APPLE__)
  s.modified = std::int64_t{st.st_mtimespec.tv_sec} * 1'000'000'000 + st.st_mtimespec.tv_nsec;
#else
  // Seconds and nanoseconds in one count, so two writes within a second can still differ: 2 s and
  // 5 ns give 2,000,000,005.
  s.modified = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
#endif
  return s;
}

}  // namespace

std::optional<FileStamp> StampOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FromStat(st);
}

// Describes the file that was opened, even if its path has since been given to another one.
FileStamp StampOfDescriptor(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  return FromStat(st);
}
#else
std::optional<FileStamp> StampOf(const std::filesystem::path& path) {
  // Asks for attributes only and shares everything, so other programs' use of the file is not
  // disturbed; the backup flag lets directories open too.
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const FileStamp stamp = StampOfHandle(file);
  CloseHandle(file);
  if (stamp.size < 0) return std::nullopt;
  return stamp;
}

FileStamp StampOfHandle(void* handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(static_cast<HANDLE>(handle), &info)) return {};
  FileStamp s;
  s.device = info.dwVolumeSerialNumber;
  // Widened before the shift, since shifting 32 bits by 32 is undefined: high 1 and low 5 give
  // 4294967301.
  s.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  s.size = static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  // 100-nanosecond ticks; only compared, so the epoch does not matter.
  s.modified = static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                         info.ftLastWriteTime.dwLowDateTime) * 100;
  return s;
}
#endif

}  // namespace sablewren
