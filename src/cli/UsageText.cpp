// What the command line says of arguments it cannot take.
#include "cli/UsageText.h"

#include <string_view>
#include <vector>

namespace sablewren {

namespace {

// `text` split at the first `separator`: the part before it, and the part after it.
bool SplitAt(std::string_view text, std::string_view separator, std::string& before, std::string& after) {
  const std::size_t at = text.find(separator);
  if (at == std::string_view::npos) return false;
  before = text.substr(0, at);
  after = text.substr(at + separator.size());
  return true;
}

std::string VerbNames(const CLI::App& app) {
  std::string names;
  for (const CLI::App* verb : app.get_subcommands({})) names += (names.empty() ? "" : ", ") + verb->get_name();
  return names;
}

// The parser's message, which follows fixed patterns for each kind of error, said again.
std::string Reworded(const CLI::App& app, const std::string& verb, const CLI::Error& error) {
  const std::string message = error.what();
  std::string a, b;
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    if (message.starts_with("A subcommand is required")) return "give a verb: " + VerbNames(app) + ".";
    if (SplitAt(message, " is required", a, b)) return a + " is missing.";
  } else if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    if (SplitAt(message, " excludes ", a, b)) return a + " and " + b + " cannot be given together.";
  } else if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr) {
    if (SplitAt(message, " requires ", a, b)) return a + " is given only with " + b + ".";
  } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    if (SplitAt(message, ": ", a, b) && b.find(" required ") != std::string::npos) return a + " needs a value.";
  } else if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    if (SplitAt(message, "expected: ", a, b)) {
      // The parser lists them last first.
      std::vector<std::string> extras;
      for (std::string rest = b; SplitAt(rest, " ", a, b); rest = b) extras.push_back(a);
      extras.push_back(b);
      std::string listed;
      for (auto extra = extras.rbegin(); extra != extras.rend(); ++extra) listed += (listed.empty() ? "" : ", ") + *extra;
      return listed + (extras.size() == 1 ? " is not an option or argument of " : " are not options or arguments of ") +
             (verb.empty() ? std::string("sablewren-cli") : verb) + ".";
    }
  } else if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
    if (SplitAt(message, "Could not convert: ", a, b) && SplitAt(std::string(b), " = ", a, b)) {
      return a + ": \"" + b + "\" is not a value it takes.";
    }
  } else if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
    // The verbs' own checks name the verb itself where no one option is at fault.
    if (!verb.empty() && message.starts_with(verb + ": ")) return message.substr(verb.size() + 2) + ".";
    return message + ".";
  }
  return message;
}

}  // namespace

std::string UsageText(const CLI::App& app, const CLI::Error& error) {
  std::string verb;
  for (const CLI::App* parsed : app.get_subcommands()) verb = parsed->get_name();
  return "sablewren-cli" + (verb.empty() ? std::string() : " " + verb) + ": " + Reworded(app, verb, error);
}

}  // namespace sablewren
