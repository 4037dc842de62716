// An exclusive advisory lock on a file: what both platforms share.
#include "file/FileLock.h"

#include <cstdio>

#include "file/FileReason.h"
#include "file/MapError.h"

namespace sablewren {

void FileLock::Busy(const std::string& path, std::chrono::milliseconds wait) {
  const auto seconds = std::chrono::duration_cast<std::chrono::duration<double>>(wait).count();
  char waited[32];
  std::snprintf(waited, sizeof waited, "%g", seconds);
  throw MapError("Could not lock " + Quoted(path) + ": another program is saving this map (waited " + waited +
                 " seconds for it).");
}

}  // namespace sablewren
