// An exclusive advisory lock on a map file: flock on POSIX, LockFileEx on Windows.
#include "MapLock.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

#include "FileAccess.h"
#include "FileReason.h"
#include "FileStamp.h"
#include "MapError.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace sablewren {

namespace {

constexpr auto kRetry = std::chrono::milliseconds(20);

[[noreturn]] void Busy(const std::string& path, std::chrono::milliseconds wait) {
  const auto seconds = std::chrono::duration_cast<std::chrono::duration<double>>(wait).count();
  char waited[32];
  std::snprintf(waited, sizeof waited, "%g", seconds);
  throw MapError("Could not lock " + Quoted(path) + ": another program is saving this map (waited " + waited +
                 " seconds for it).");
}

}  // namespace

#ifndef _WIN32

MapLock::MapLock(const std::string& path, std::chrono::milliseconds wait) {
  const auto file = PathFromUtf8(path);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // Non-blocking: a map that is a pipe must not hold the program here; the read refuses it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) ThrowCannotRead(path, FileReason(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      const auto named = StampOf(file);
      if (named && named->SameFile(StampOfDescriptor(fd))) {
        fd_ = fd;
        return;
      }
      ::close(fd);  // replaced by a save meanwhile: lock the file the path names now
      continue;
    }
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK && error != EINTR) {
      // A file system without locks (some network shares) cannot serialize: go on without.
      if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) return;
      ThrowCannotRead(path, FileReason(error));
    }
    if (std::chrono::steady_clock::now() >= deadline) Busy(path, wait);
    std::this_thread::sleep_for(kRetry);
  }
}

MapLock::~MapLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor lets the lock go
}

#else

MapLock::MapLock(const std::string& path, std::chrono::milliseconds wait) {
  const auto file = PathFromUtf8(path);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowCannotRead(path, WindowsFileReason(GetLastError()));
    // One byte far past any map's end: Windows locks keep others from reading what they cover.
    OVERLAPPED past{};
    past.OffsetHigh = 0x7FFFFFFF;
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &past)) {
      const auto named = StampOf(file);
      if (named && named->SameFile(StampOfHandle(handle))) {
        handle_ = handle;
        return;
      }
      CloseHandle(handle);
      continue;
    }
    CloseHandle(handle);
    if (std::chrono::steady_clock::now() >= deadline) Busy(path, wait);
    std::this_thread::sleep_for(kRetry);
  }
}

MapLock::~MapLock() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

#endif

}  // namespace sablewren
