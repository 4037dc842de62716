// What the POSIX units of the file floor share: the stamp of an open descriptor.
#pragma once

#include "file/FileStamp.h"

namespace sablewren {

[[nodiscard]] FileStamp StampOfDescriptor(int fd);

}  // namespace sablewren
