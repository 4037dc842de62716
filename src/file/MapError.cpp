// The one kind of failure the core reports to the user.
#include "file/MapError.h"

namespace sablewren {

MapError MapChangedOnDisk() {
  return MapError("The map changed on disk since it was opened; nothing was saved. Open it again.", true);
}

}  // namespace sablewren
