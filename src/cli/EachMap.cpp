// A verb run on every map it is given.
#include "cli/EachMap.h"

#include <cstdio>
#include <exception>
#include <map>

#include "cli/Json.h"
#include "cli/TerminalText.h"
#include "commands/MapFiles.h"
#include "commands/Refusal.h"
#include "file/FileReason.h"
#include "file/MapError.h"

namespace sablewren {

namespace {

// Points at the array local to RunOnEachMap, and is set only around each call of `one`. Null means
// PrintJson writes straight to stdout, so it has to be null again before that array goes out of
// scope.
nlohmann::ordered_json* gathered = nullptr;  // while several maps are answered with --json

std::string Counted(std::size_t n, const char* what) { return std::to_string(n) + " " + what; }

}  // namespace

void PrintJson(const nlohmann::ordered_json& object) {
  if (gathered != nullptr) {
    gathered->push_back(object);
  } else {
    std::fputs(JsonText(object).c_str(), stdout);
  }
}

GivenMaps MapsGiven(const std::vector<std::string>& arguments) {
  GivenMaps given{MapsNamed(arguments), false};
  // False only when the maps found are exactly the one argument given. {"a.map"} stays as it is
  // and is answered alone, while a folder that holds one map gives a list of size 1 that differs
  // from the arguments, so that map is still answered under its name.
  given.several = given.maps.size() != 1 || given.maps != arguments;
  if (given.maps.empty()) {
    std::string folders;
    for (const std::string& a : arguments) folders += (folders.empty() ? "" : ", ") + Quoted(a);
    throw MapError(folders + (arguments.size() == 1 ? " is a folder, and there is no .map file in it."
                                                    : " are folders, and there is no .map file in them."));
  }
  return given;
}

int RunOnEachMap(const GivenMaps& given, const MapOutcomeWords& words, bool json, const std::string& unchanged,
                 const std::function<int(const std::string& map)>& one) {
  const std::vector<std::string>& maps = given.maps;
  // MapsGiven throws rather than return an empty list, so front() has an element. A refusal of a
  // lone map is not caught here: it goes on to the caller.
  if (!given.several) return one(maps.front());
  nlohmann::ordered_json objects = nlohmann::ordered_json::array();
  std::size_t done = 0, problems = 0, refused = 0;
  for (const std::string& map : maps) {
    if (!json) PrintLine(stdout, map + ":");
    try {
      gathered = json ? &objects : nullptr;
      const int status = one(map);
      gathered = nullptr;
      ++(status == 0 ? done : problems);
    } catch (...) {
      // A throw skips the reset after the call. Left set, the pointer would send the final
      // PrintJson into the array instead of to stdout.
      gathered = nullptr;
      ++refused;
      const std::string message = RefusalMessage(std::current_exception(), unchanged);
      PrintLine(stderr, map + ": " + message);
      if (json) objects.push_back({{"map", map}, {"refused", message}});
    }
  }
  // With the words "sound" and "with problems", three maps of which one is refused and one has a
  // problem give "3 maps: 1 sound, 1 with problems, 1 refused." and status 1. Counts of zero are
  // left out, except the first.
  std::string summary = Counted(maps.size(), "maps") + ": " + Counted(done, words.done);
  if (problems > 0) summary += ", " + Counted(problems, words.problem);
  if (refused > 0) summary += ", " + Counted(refused, "refused");
  summary += ".";
  if (json) {
    PrintJson({{"maps", std::move(objects)}, {"summary", summary}});
  } else {
    PrintLine(stdout, summary);
  }
  return problems + refused == 0 ? 0 : 1;
}

}  // namespace sablewren
