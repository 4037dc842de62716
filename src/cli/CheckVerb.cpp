// `check MAP [--shared-dir DIR] [--json]`.
#include "cli/CheckVerb.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "cli/Json.h"
#include "cli/SignatureText.h"
#include "cli/TerminalText.h"
#include "commands/MapReports.h"
#include "map/SharedMap.h"

namespace sablewren {

void CheckVerb::Define(CLI::App& command) {
  command.add_option("MAP", map_, "The map file")->required()->type_name("")->check(NonEmptyPath());
  command.add_option("--shared-dir", sharedDir_, "The folder of the shared maps (default: the map's folder)")
      ->type_name("DIR")
      ->check(NonEmptyPath());
  signatureOption_ = command.add_option("--signature", signatureText_, "Also require the map's words to XOR to this value (0x and hex digits, "
                                                    "or decimal), as resign --to makes them")
                         ->type_name("VALUE");
  command.add_flag("--json", json_, "Print one JSON object");
}

void CheckVerb::Validate() {
  if (signatureOption_->count() != 0) signature_ = ValueArgument("--signature", signatureText_);
}

int CheckVerb::Run() {
  const auto findings = CheckMapFile(map_, SharedMapFolder(map_, sharedDir_), signature_);
  if (json_) {
    nlohmann::ordered_json report = {{"map", map_}, {"sound", findings.empty()}};
    auto& list = report["findings"] = nlohmann::ordered_json::array();
    for (const auto& f : findings) list.push_back({{"check", f.check}, {"message", f.message}});
    std::fputs(JsonText(report).c_str(), stdout);
  } else if (findings.empty()) {
    PrintLine(stdout, map_ + (signature_ ? " is sound, and its words XOR to " + Hex32(*signature_) + "." : " is sound."));
  } else {
    for (const auto& f : findings) PrintLine(stdout, f.check + ": " + f.message);
    PrintLine(stdout, map_ + " has " + std::to_string(findings.size()) + " problem" + (findings.size() == 1 ? "." : "s."));
  }
  return findings.empty() ? kExitDone : kExitRefused;
}

}  // namespace sablewren
