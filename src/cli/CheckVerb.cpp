// `check MAP [--shared-dir DIR] [--json]`.
#include "cli/CheckVerb.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "cli/EachMap.h"
#include "cli/Json.h"
#include "cli/SignatureText.h"
#include "cli/TerminalText.h"
#include "commands/MapReports.h"
#include "commands/SharedCopiesCheck.h"
#include "map/SharedMap.h"

namespace sablewren {

void CheckVerb::Define(CLI::App& command) {
  command.add_option("MAP", maps_, "The map files; a folder stands for its .map files")
      ->required()
      ->type_name("")
      ->check(NonEmptyPath());
  command.add_option("--shared-dir", sharedDir_, "The folder of the shared maps (default: the map's folder)")
      ->type_name("DIR")
      ->check(NonEmptyPath());
  // The option is kept because Validate has to know whether it was given, which the text alone
  // cannot tell.
  signatureOption_ = command.add_option("--signature", signatureText_, "Also require the map's words to XOR to this value (0x and hex digits, "
                                                    "or decimal), as resign --to makes them")
                         ->type_name("VALUE");
  command.add_flag("--json", json_, "Print one JSON object");
}

void CheckVerb::Validate() {
  // Counting the option rather than testing its text means an empty value is still handed to
  // ValueArgument instead of passing for no option. Without the option signature_ stays empty, and
  // RunOne neither asks for a value nor mentions one.
  if (signatureOption_->count() != 0) signature_ = ValueArgument("--signature", signatureText_);
}

int CheckVerb::Run() {
  const GivenMaps given = MapsGiven(maps_);
  // Must come before RunOnEachMap, since RunOne picks its map's entries out of copies_. A single
  // map has no other to be compared with, so the list stays empty.
  if (given.several) copies_ = CheckSharedCopies(given.maps, sharedDir_);
  return RunOnEachMap(given, {"sound", "with problems"}, json_, Unchanged(), [this](const std::string& map) { return RunOne(map); });
}

int CheckVerb::RunOne(const std::string& path) {
  auto findings = CheckMapFile(path, SharedMapFolder(path, sharedDir_), signature_);
  for (const auto& [of, finding] : copies_) {
    // Matched by the exact text of the path, so both sides have to use the spelling found in
    // `given`.
    if (of == path) findings.push_back(finding);
  }
  if (json_) {
    nlohmann::ordered_json report = {{"map", path}, {"sound", findings.empty()}};
    // Created even with no findings, so the key is there with an empty array. `list` refers into
    // the report, and an ordered_json object may move its members when a key is added, so add
    // further keys before taking it.
    auto& list = report["findings"] = nlohmann::ordered_json::array();
    for (const auto& f : findings) list.push_back({{"check", f.check}, {"message", f.message}});
    PrintJson(report);
  } else if (findings.empty()) {
    PrintLine(stdout, path + (signature_ ? " is sound, and its words XOR to " + Hex32(*signature_) + "." : " is sound."));
  } else {
    for (const auto& f : findings) PrintLine(stdout, f.check + ": " + f.message);
    PrintLine(stdout, path + " has " + std::to_string(findings.size()) + " problem" + (findings.size() == 1 ? "." : "s."));
  }
  // The status depends on the findings alone, in either form of output: one finding is enough for
  // kExitRefused.
  return findings.empty() ? kExitDone : kExitRefused;
}

}  // namespace sablewren
