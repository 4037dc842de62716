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

#include "file/FileReason.h"
#include "file/MapError.h"

namespace sablewren {

void AddLockWait(CLI::App& command, double& seconds) {
  // A range lets NaN through (every comparison with it is false): a finite number first.
  const CLI::Validator finite(
      [](std::string& text) -> std::string {
        double value = 0;
        if (CLI::detail::lexical_cast(text, value) && !std::isfinite(value)) {
          return "\"" + text + "\" is not a number of seconds";
        }
        return "";
      },
      "SECONDS");
  command.add_option("--lock-wait", seconds, "Seconds to wait while another program saves the map (default 30)")
      ->check(finite)
      ->check(CLI::Range(0.0, 86400.0));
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
    if (digits.size() <= 8 && digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
      return static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
    }
    throw CLI::ValidationError(option, "\"" + text + "\" is not a 32-bit value: give 0x and up to 8 hex digits");
  }
  return static_cast<std::uint32_t>(DecimalArgument(option, text, "32-bit value", 0xFFFFFFFF));
}

const CLI::Validator& NonEmptyPath() {
  static const CLI::Validator validator(
      [](const std::string& text) { return text.empty() ? std::string("the path is empty") : std::string(); }, "PATH");
  return validator;
}

namespace {

// The number of letters to insert, delete or change to make one text the other.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string NearestVerb(const std::string& typed, const std::vector<std::unique_ptr<Verb>>& verbs) {
  std::string nearest;
  std::size_t best = 3;  // more than two letters off is no longer a slip
  for (const auto& verb : verbs) {
    const std::size_t distance = EditDistance(typed, verb->Name());
    if (distance < best) {
      best = distance;
      nearest = verb->Name();
    }
  }
  return nearest;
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
