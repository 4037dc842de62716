// A map file held open for reading its bytes as they are needed: positioned ReadFile.
#include "file/FileSource.h"

#include <windows.h>

#include "file/FileReason.h"
#include "file/MapError.h"
#include "file/WindowsFileIo.h"

namespace sablewren {

// Open checks the path, opens it and stamps the handle, which stays open until the destructor; the
// shared Read calls ReadSome for bytes and Unchanged around them.
std::shared_ptr<const FileSource> FileSource::Open(const std::string& path) {
  RequireRegularFile(path);
  std::shared_ptr<FileSource> source(new FileSource);
  source->path_ = path;
  HANDLE handle = CreateFileW(PathFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ThrowCannotRead(path, WindowsFileReason(GetLastError()));
  }
  // Stored before the length check, so that when it throws, the destructor closes the handle.
  source->native_ = reinterpret_cast<std::intptr_t>(handle);
  source->stamp_ = StampOfHandle(handle);
  RequireMapLength(path, source->stamp_.size);
  return source;
}

FileSource::~FileSource() {
  // After a failed open native_ is still -1, and there is nothing to close.
  if (native_ != -1) CloseHandle(reinterpret_cast<HANDLE>(native_));
}

std::int64_t FileSource::ReadSome(std::int64_t offset, std::uint8_t* into, std::int64_t count) const {
  // One call gives at most 1 GiB, so a 3 GiB request takes Read at least three rounds.
  const std::int64_t got = windows_io::ReadAt(reinterpret_cast<HANDLE>(native_), into, static_cast<std::size_t>(count), offset);
  if (got < 0) ThrowCannotRead(path_, WindowsFileReason(GetLastError()));
  return got;
}

bool FileSource::Unchanged() const { return StampOfHandle(reinterpret_cast<HANDLE>(native_)) == stamp_; }

}  // namespace sablewren
