// `check MAP [--shared-dir DIR] [--signature VALUE] [--json]`: a read-only health report of a map.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/Verb.h"

namespace sablewren {

class CheckVerb : public Verb {
 public:
  [[nodiscard]] const char* Name() const override { return "check"; }
  [[nodiscard]] const char* Summary() const override { return "Report whether the map is sound (changes nothing)"; }
  void Define(CLI::App& command) override;
  void Validate() override;
  [[nodiscard]] int Run() override;
  // It never changes a map, so a failure has nothing to say of it.
  [[nodiscard]] std::string Unchanged() const override { return ""; }

 private:
  std::string map_;
  std::string sharedDir_;
  bool json_ = false;
  std::string signatureText_;
  CLI::Option* signatureOption_ = nullptr;
  std::optional<std::uint32_t> signature_;
};

}  // namespace sablewren
