// The one table of the command line's verbs.
#include "cli/CheckVerb.h"
#include "cli/ExtractVerb.h"
#include "cli/ImportVerb.h"
#include "cli/InternalizeVerb.h"
#include "cli/ListVerb.h"
#include "cli/ResignVerb.h"
#include "cli/Verb.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "commands/NearestNames.h"
#include "file/FileReason.h"
#include "file/MapError.h"

namespace sablewren {

void AddLockWait(CLI::App& command, double& seconds) {
  // NaN passes any range (every comparison with it is false): a finite number, then its range.
  const CLI::Validator inRange(
      [](std::string& text) -> std::string {
        double value = 0;
        if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value) || value < 0 || value > 86400) {
          return "\"" + text + "\" is not a number of seconds from 0 to 86400";
        }
        return "";
      },
      "");
  command.add_option("--lock-wait", seconds, "Seconds to wait while another program saves the map (default 30)")
      ->type_name("SECONDS")
      ->check(inRange);
}

std::chrono::milliseconds LockWait(double seconds) {
  return std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
}

std::int64_t DecimalArgument(const char* option, const std::string& text, const char* what, std::int64_t largest) {
  std::int64_t n = 0;
  bool digits = !text.empty();
  for (const char c : text) {
    digits = digits && c >= '0' && c <= '9';
    if (!digits) break;
    n = n * 10 + (c - '0');
    if (n > largest) {
      throw CLI::ValidationError(option, "\"" + text + "\" is past the largest " + what + " a map can have, " +
                                             std::to_string(largest));
    }
  }
  if (!digits) {
    throw CLI::ValidationError(option, "\"" + text + "\" is not a " + what + ": give it in decimal digits");
  }
  return n;
}

std::uint32_t ValueArgument(const char* option, const std::string& text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    const std::string digits = text.substr(2);
    // Leading zeros say nothing of the value: 0x00000000012 is 0x12.
    const std::size_t first = digits.find_first_not_of('0');
    const std::string significant = first == std::string::npos ? "0" : digits.substr(first);
    if (significant.size() <= 8 && digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
      return static_cast<std::uint32_t>(std::stoul(significant, nullptr, 16));
    }
    throw CLI::ValidationError(option,
                               "\"" + text + "\" is not a 32-bit value: give 0x and up to 8 hex digits (leading zeros aside)");
  }
  return static_cast<std::uint32_t>(DecimalArgument(option, text, "32-bit value", 0xFFFFFFFF));
}

const CLI::Validator& NonEmptyPath() {
  static const CLI::Validator validator(
      [](const std::string& text) { return text.empty() ? std::string("the path is empty") : std::string(); }, "");
  return validator;
}

CLI::Validator OneOf(const std::vector<std::string>& words) {
  std::string list;
  for (const auto& word : words) list += (list.empty() ? "" : ", ") + word;
  return CLI::Validator(
      [words, list](const std::string& text) {
        return std::find(words.begin(), words.end(), text) != words.end() ? std::string()
                                                                           : "\"" + text + "\" is none of " + list;
      },
      "");
}

std::string NearestVerb(const std::string& typed, const std::vector<std::unique_ptr<Verb>>& verbs) {
  std::vector<std::string_view> names;
  for (const auto& verb : verbs) names.emplace_back(verb->Name());
  // More than two letters off is no longer a slip.
  const auto nearest = NearestNames(typed, names, 2, 1);
  return nearest.empty() ? std::string() : nearest.front();
}

std::vector<std::unique_ptr<Verb>> MakeVerbs() {
  std::vector<std::unique_ptr<Verb>> verbs;
  verbs.push_back(std::make_unique<ListVerb>());
  verbs.push_back(std::make_unique<InternalizeVerb>());
  verbs.push_back(std::make_unique<ResignVerb>());
  verbs.push_back(std::make_unique<CheckVerb>());
  verbs.push_back(std::make_unique<ExtractVerb>());
  verbs.push_back(std::make_unique<ImportVerb>());
  return verbs;
}

}  // namespace sablewren
