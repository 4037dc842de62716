// One verb of the command line (list, internalize, ...): its options and what it runs.
#pragma once

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commands/Refusal.h"

namespace sablewren {

// Exit statuses: done; refused (the map untouched); the arguments are malformed; import --all
// done, but a picture it found was left as it is.
inline constexpr int kExitDone = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitPicturesLeft = 3;

class Verb {
 public:
  virtual ~Verb() = default;
  [[nodiscard]] virtual const char* Name() const = 0;
  [[nodiscard]] virtual const char* Summary() const = 0;
  virtual void Define(CLI::App& command) = 0;
  // After parsing: throws CLI::ValidationError for arguments that do not go together.
  virtual void Validate() {}
  // A failure that escapes is printed on stderr and gives kExitRefused.
  [[nodiscard]] virtual int Run() = 0;
  // Whether the run saved the map, which a failure to write the output afterwards must say.
  [[nodiscard]] virtual bool SavedTheMap() const { return false; }
  // What a failure leaves as it was, said after its message; empty when there is nothing to say.
  [[nodiscard]] virtual std::string Unchanged() const { return kMapUnchanged; }
};

// --lock-wait SECONDS: how long a verb that saves waits for another program saving the map.
inline constexpr double kDefaultLockSeconds = 30;
void AddLockWait(CLI::App& command, double& seconds);
[[nodiscard]] std::chrono::milliseconds LockWait(double seconds);

// The largest chunk count a map can give, and so the largest reflexive number.
inline constexpr std::int64_t kLargestChunkCount = 0xFFFFFFFF;

// A number given on the command line: decimal digits only, leading zeros and all ("010" is 10), up
// to `largest`. Anything else is a usage error (CLI::ValidationError) that quotes what was given.
[[nodiscard]] std::int64_t DecimalArgument(const char* option, const std::string& text, const char* what,
                                           std::int64_t largest);

// A 32-bit value given on the command line: 0x and up to 8 hex digits (either case), or decimal
// digits up to 4294967295. Anything else is a usage error that quotes what was given.
[[nodiscard]] std::uint32_t ValueArgument(const char* option, const std::string& text);

// An option or argument that names a file or folder: an empty text is a usage error.
[[nodiscard]] const CLI::Validator& NonEmptyPath();

// An option that takes one of `words`: anything else is a usage error that lists them.
[[nodiscard]] CLI::Validator OneOf(const std::vector<std::string>& words);

// Every verb, in the order the help lists them.
[[nodiscard]] std::vector<std::unique_ptr<Verb>> MakeVerbs();

// The verb whose name is nearest to what was typed (a mistyped "lst" is "list"); empty when none
// is near.
[[nodiscard]] std::string NearestVerb(const std::string& typed, const std::vector<std::unique_ptr<Verb>>& verbs);

}  // namespace sablewren
