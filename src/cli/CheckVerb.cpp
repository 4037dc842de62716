// `check MAP [--shared-dir DIR] [--json]`.
#include "cli/CheckVerb.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>

#include "map/MapFile.h"
#include "file/FileReason.h"
#include "cli/Json.h"
#include "map/MapCheck.h"
#include "map/SharedMap.h"
#include "cli/TerminalText.h"

namespace sablewren {

namespace fs = std::filesystem;

void CheckVerb::Define(CLI::App& command) {
  command.add_option("MAP", map_, "The map file")->required()->check(NonEmptyPath());
  command.add_option("--shared-dir", sharedDir_, "The folder of the shared maps (default: the map's folder)")
      ->check(NonEmptyPath());
  command.add_flag("--json", json_, "Print one JSON object");
}

int CheckVerb::Run() {
  const MapFile map = MapFile::Open(map_);
  const ByteImage& image = map.image();
  const fs::path folder = PathFromUtf8(SharedMapFolder(map_, sharedDir_));
  const auto findings = CheckMap(image, [&](const std::string& name) -> std::optional<std::int64_t> {
    std::error_code ec;
    const fs::path file = folder / name;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    return static_cast<std::int64_t>(fs::file_size(file, ec));
  });
  if (json_) {
    nlohmann::ordered_json report = {{"map", map_}, {"sound", findings.empty()}};
    auto& list = report["findings"] = nlohmann::ordered_json::array();
    for (const auto& f : findings) list.push_back({{"check", f.check}, {"message", f.message}});
    std::fputs(JsonText(report).c_str(), stdout);
  } else if (findings.empty()) {
    PrintLine(stdout, map_ + " is sound.");
  } else {
    for (const auto& f : findings) PrintLine(stdout, f.check + ": " + f.message);
    PrintLine(stdout, map_ + " has " + std::to_string(findings.size()) + " problem" + (findings.size() == 1 ? "." : "s."));
  }
  return findings.empty() ? kExitDone : kExitRefused;
}

}  // namespace sablewren
