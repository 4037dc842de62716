// One verb of the command line (list, internalize, ...): its options and what it runs.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <vector>

// Exit statuses: done; refused (the map untouched); the arguments are malformed.
inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsage = 2;

class Verb {
 public:
  virtual ~Verb() = default;
  [[nodiscard]] virtual const char* Name() const = 0;
  [[nodiscard]] virtual const char* Summary() const = 0;
  virtual void Define(CLI::App& command) = 0;
  // After parsing: throws CLI::ValidationError for arguments that do not go together.
  virtual void Validate() {}
  // A MapError that escapes is printed on stderr and gives kExitRefused.
  [[nodiscard]] virtual int Run() = 0;
};

// Every verb, in the order the help lists them.
[[nodiscard]] std::vector<std::unique_ptr<Verb>> MakeVerbs();
