// What the command line says of arguments it cannot take: the parser's finding in the program's
// own words ("--check and --to cannot be given together"), never the parser's names for its errors.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace sablewren {

// One line: "sablewren-cli VERB: what is wrong." (VERB the one parsed, if any).
[[nodiscard]] std::string UsageText(const CLI::App& app, const CLI::Error& error);

}  // namespace sablewren
