// The check of several maps together: every chunk that points into a shared map holds its own
// copy of that chunk's fields, and the copies of the chunks that point at the same bytes must
// agree with each other and with the shared map's own chunk there, or one of them reads the
// picture wrong.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "map/MapCheck.h"

namespace sablewren {

// The findings ("shared chunk"), each with the map it is of, for the chunks of `maps` whose
// fields differ from those of the shared map's own chunk at the same bytes (the shared maps looked
// for in `sharedFolder`, else each map's own folder) or, where it has none there, from the first
// map's that points there. Maps or shared maps that cannot be read are left to their own checks.
[[nodiscard]] std::vector<std::pair<std::string, Finding>> CheckSharedCopies(const std::vector<std::string>& maps,
                                                                             const std::string& sharedFolder);

}  // namespace sablewren
