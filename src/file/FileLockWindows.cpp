// An exclusive advisory lock on a file: LockFileEx.
#include "file/FileLock.h"

#include <windows.h>

#include <thread>

#include "file/FileReason.h"
#include "file/FileSource.h"
#include "file/FileStamp.h"
#include "file/WindowsFileIo.h"

namespace sablewren {

// Each pass opens the file afresh, tries the lock without blocking, then compares the open handle
// with the file the path names at that moment. A match keeps the handle in native_, and the
// destructor's close gives up the lock. A failed try sleeps for kRetry and goes round again until
// Busy throws.
FileLock::FileLock(const std::string& path, std::chrono::milliseconds wait) {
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
        native_ = reinterpret_cast<std::intptr_t>(handle);
        return;
      }
      // Closing drops the lock on the replaced file, and the next pass opens the path anew.
      CloseHandle(handle);
      continue;
    }
    CloseHandle(handle);
    // Tested after the attempt, so a wait of zero still tries once.
    if (std::chrono::steady_clock::now() >= deadline) Busy(path, wait);
    std::this_thread::sleep_for(kRetry);
  }
}

FileLock::~FileLock() {
  if (native_ != -1) CloseHandle(reinterpret_cast<HANDLE>(native_));
}

}  // namespace sablewren
