// JSON output of the command line: every string escaped, a path or a name that is not valid
// UTF-8 printed with its bad bytes replaced, so the output always parses.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace sablewren {

// The object's text, indented by two, followed by a newline.
[[nodiscard]] std::string JsonText(const nlohmann::ordered_json& object);

}  // namespace sablewren
