// The stamp of a file: POSIX stat.
#include "file/FileStamp.h"

#include <sys/stat.h>

#include "file/PosixFileIo.h"

namespace sablewren {

namespace {

// Both ways of stamping, by path and by descriptor, fill the stamp here, so their results can be
// compared.
FileStamp FromStat(const struct stat& st) {
  FileStamp s;
  s.device = static_cast<std::uint64_t>(st.st_dev);
  s.file = static_cast<std::uint64_t>(st.st_ino);
  s.size = static_cast<std::int64_t>(st.st_size);
#if defined(__APPLE__)
  s.modified = std::int64_t{st.st_mtimespec.tv_sec} * 1'000'000'000 + st.st_mtimespec.tv_nsec;
#else
  // Seconds are widened before multiplying: 2 s and 5 ns give 2000000005.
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

FileStamp StampOfDescriptor(int fd) {
  struct stat st {};
  // The default stamp's size of -1 matches no file that was stamped, so Unchanged then answers
  // false.
  if (::fstat(fd, &st) != 0) return {};
  return FromStat(st);
}

}  // namespace sablewren
