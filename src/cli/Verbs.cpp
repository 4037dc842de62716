// The one table of the command line's verbs.
#include "CheckVerb.h"
#include "InternalizeVerb.h"
#include "ListVerb.h"
#include "ResignVerb.h"
#include "Verb.h"

namespace sablewren {

void AddLockWait(CLI::App& command, double& seconds) {
  command.add_option("--lock-wait", seconds, "Seconds to wait while another program saves the map (default 30)")
      ->check(CLI::Range(0.0, 86400.0));
}

std::chrono::milliseconds LockWait(double seconds) {
  return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
}

const CLI::Validator& NonEmptyPath() {
  static const CLI::Validator validator(
      [](const std::string& text) { return text.empty() ? std::string("the path is empty") : std::string(); }, "PATH");
  return validator;
}

std::vector<std::unique_ptr<Verb>> MakeVerbs() {
  std::vector<std::unique_ptr<Verb>> verbs;
  verbs.push_back(std::make_unique<ListVerb>());
  verbs.push_back(std::make_unique<InternalizeVerb>());
  verbs.push_back(std::make_unique<ResignVerb>());
  verbs.push_back(std::make_unique<CheckVerb>());
  return verbs;
}

}  // namespace sablewren
