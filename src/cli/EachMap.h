// A verb run on every map it is given (MAP...; a folder stands for its .map files). One map named
// on its own is answered as it always was; several are each answered under their name, a map that
// is refused said on stderr under its name while the others are still answered, and one summary
// line ends the run, its status not zero when any map was refused or had a problem.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace sablewren {

// What a verb calls its outcomes in the summary: exit status 0 ("sound"), 1 without a refusal
// ("with problems"); a refusal is "refused".
struct MapOutcomeWords {
  const char* done;
  const char* problem;
};

// The maps the arguments name (a folder's by name), and whether they are answered one by one
// under their names: a folder, or more than one map. MapError for a folder that cannot be read or
// holds no map.
struct GivenMaps {
  std::vector<std::string> maps;
  bool several = false;
};
[[nodiscard]] GivenMaps MapsGiven(const std::vector<std::string>& arguments);

// `one` run on each map, `one` returning its exit status; with `json`, several maps' objects
// (PrintJson) gathered into one {"maps": [...], "summary": "..."}.
[[nodiscard]] int RunOnEachMap(const GivenMaps& given, const MapOutcomeWords& words, bool json, const std::string& unchanged,
                               const std::function<int(const std::string& map)>& one);

// A verb's JSON object: printed, or gathered while several maps are answered.
void PrintJson(const nlohmann::ordered_json& object);

}  // namespace sablewren
