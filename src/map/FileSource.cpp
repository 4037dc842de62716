// A map file held open for reading its bytes as they are needed: pread on POSIX, positioned
// ReadFile on Windows.
#include "FileSource.h"

#include <cerrno>

#include "FileAccess.h"
#include "FileReason.h"
#include "MapError.h"

#ifdef _WIN32
#include <windows.h>

#include <system_error>

#include "WindowsFileIo.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace sablewren {

#ifndef _WIN32

std::shared_ptr<const FileSource> FileSource::Open(const std::string& path) {
  RequireRegularFile(path);
  std::shared_ptr<FileSource> source(new FileSource);
  source->path_ = path;
  source->fd_ = ::open(PathFromUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (source->fd_ < 0) ThrowCannotRead(path, FileReason(errno));
  source->stamp_ = StampOfDescriptor(source->fd_);
  if (source->stamp_.size == 0) ThrowCannotRead(path, "it is empty");
  return source;
}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

void FileSource::Read(std::int64_t offset, std::uint8_t* into, std::int64_t count) const {
  if (!(StampOfDescriptor(fd_) == stamp_)) throw MapChangedOnDisk();
  while (count > 0) {
    const ssize_t got = ::pread(fd_, into, static_cast<std::size_t>(count), static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowCannotRead(path_, FileReason(errno));
    if (got == 0) throw MapChangedOnDisk();  // shorter than it was: written over meanwhile
    into += got;
    offset += got;
    count -= got;
  }
}

#else

std::shared_ptr<const FileSource> FileSource::Open(const std::string& path) {
  RequireRegularFile(path);
  std::shared_ptr<FileSource> source(new FileSource);
  source->path_ = path;
  HANDLE handle = CreateFileW(PathFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ThrowCannotRead(path, WindowsFileReason(GetLastError()));
  }
  source->handle_ = handle;
  source->stamp_ = StampOfHandle(handle);
  if (source->stamp_.size == 0) ThrowCannotRead(path, "it is empty");
  return source;
}

FileSource::~FileSource() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

void FileSource::Read(std::int64_t offset, std::uint8_t* into, std::int64_t count) const {
  if (!(StampOfHandle(handle_) == stamp_)) throw MapChangedOnDisk();
  while (count > 0) {
    const std::int64_t got = windows_io::ReadAt(static_cast<HANDLE>(handle_), into, static_cast<std::size_t>(count), offset);
    if (got < 0) ThrowCannotRead(path_, WindowsFileReason(GetLastError()));
    if (got == 0) throw MapChangedOnDisk();  // shorter than it was: written over meanwhile
    into += got;
    offset += got;
    count -= got;
  }
}

#endif

}  // namespace sablewren
