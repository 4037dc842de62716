// An exclusive advisory lock on a file, so that two runs of the program never read, change and
// save one map at the same time: the second waits until the first has saved.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace sablewren {

class FileLock {
 public:
  // Takes the lock on the file `path` names (a symbolic link followed), waiting up to `wait`.
  // A save replaces the file, so a lock taken on a file that the path no longer names is let go
  // and taken again on the file it names now. MapError when the wait runs out ("another program
  // is saving this map") or the file cannot be opened.
  FileLock(const std::string& path, std::chrono::milliseconds wait);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  static constexpr std::chrono::milliseconds kRetry{20};
  [[noreturn]] static void Busy(const std::string& path, std::chrono::milliseconds wait);

  std::intptr_t native_ = -1;  // the descriptor, or the Windows handle
};

// How long the command line waits, unless told otherwise, and the window, which cannot be told.
inline constexpr std::chrono::seconds kDefaultLockWait{30};

}  // namespace sablewren
