// JSON output of the command line.
#include "cli/Json.h"

namespace sablewren {

std::string JsonText(const nlohmann::ordered_json& object) {
  return object.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace sablewren
