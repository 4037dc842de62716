// An exclusive advisory lock on a file: flock.
#include "file/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "file/FileReason.h"
#include "file/FileSource.h"
#include "file/FileStamp.h"
#include "file/PosixFileIo.h"

namespace sablewren {

FileLock::FileLock(const std::string& path, std::chrono::milliseconds wait) {
  const auto file = PathFromUtf8(path);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // Non-blocking: a map that is a pipe must not hold the program here; the read refuses it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) ThrowCannotRead(path, FileReason(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      const auto named = StampOf(file);
      if (named && named->SameFile(StampOfDescriptor(fd))) {
        native_ = fd;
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

FileLock::~FileLock() {
  if (native_ >= 0) ::close(static_cast<int>(native_));  // closing the last descriptor lets the lock go
}

}  // namespace sablewren
