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

namespace {

// A map's offsets and its header's file size are 32-bit: a longer file cannot be one, and is
// refused before an image of its length is reserved.
constexpr std::int64_t kLongestMap = (std::int64_t{1} << 32) - 1;

void RequireMapLength(const std::string& path, std::int64_t length) {
  if (length == 0) ThrowCannotRead(path, "it is empty");
  if (length > kLongestMap) {
    throw MapError(Quoted(path) + " is " + std::to_string(length) +
                   " bytes long, more than the 4 GiB that a map's 32-bit offsets can reach: it is not a Halo 2 map.");
  }
}

// The file gave no more bytes at `offset` though it did not change: it holds fewer bytes than its
// size says (a file of /proc or /sys, say), so it cannot be read whole.
[[noreturn]] void ThrowEndedEarly(const std::string& path, const FileStamp& stamp, std::int64_t offset) {
  ThrowCannotRead(path, "it could not be read whole (its size says " + std::to_string(stamp.size) +
                            " bytes, but its data ends at byte " + std::to_string(offset) +
                            "): it is not a regular file's data");
}

}  // namespace

#ifndef _WIN32

std::shared_ptr<const FileSource> FileSource::Open(const std::string& path) {
  RequireRegularFile(path);
  std::shared_ptr<FileSource> source(new FileSource);
  source->path_ = path;
  source->fd_ = ::open(PathFromUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (source->fd_ < 0) ThrowCannotRead(path, FileReason(errno));
  source->stamp_ = StampOfDescriptor(source->fd_);
  RequireMapLength(path, source->stamp_.size);
  return source;
}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

void FileSource::Read(std::int64_t offset, std::uint8_t* into, std::int64_t count) const {
  // Checked before and after: bytes read while another program wrote the file are never used.
  auto requireUnchanged = [this] {
    if (!(StampOfDescriptor(fd_) == stamp_)) throw MapChangedOnDisk();
  };
  requireUnchanged();
  while (count > 0) {
    const ssize_t got = ::pread(fd_, into, static_cast<std::size_t>(count), static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowCannotRead(path_, FileReason(errno));
    if (got == 0) {
      requireUnchanged();  // shorter than it was: written over meanwhile
      ThrowEndedEarly(path_, stamp_, offset);
    }
    into += got;
    offset += got;
    count -= got;
  }
  requireUnchanged();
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
  RequireMapLength(path, source->stamp_.size);
  return source;
}

FileSource::~FileSource() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

void FileSource::Read(std::int64_t offset, std::uint8_t* into, std::int64_t count) const {
  // Checked before and after: bytes read while another program wrote the file are never used.
  auto requireUnchanged = [this] {
    if (!(StampOfHandle(handle_) == stamp_)) throw MapChangedOnDisk();
  };
  requireUnchanged();
  while (count > 0) {
    const std::int64_t got = windows_io::ReadAt(static_cast<HANDLE>(handle_), into, static_cast<std::size_t>(count), offset);
    if (got < 0) ThrowCannotRead(path_, WindowsFileReason(GetLastError()));
    if (got == 0) {
      requireUnchanged();  // shorter than it was: written over meanwhile
      ThrowEndedEarly(path_, stamp_, offset);
    }
    into += got;
    offset += got;
    count -= got;
  }
  requireUnchanged();
}

#endif

}  // namespace sablewren
