// `check MAP [--shared-dir DIR] [--json]`: a read-only health report of a map.
#pragma once

#include <string>

#include "cli/Verb.h"

namespace sablewren {

class CheckVerb : public Verb {
 public:
  [[nodiscard]] const char* Name() const override { return "check"; }
  [[nodiscard]] const char* Summary() const override { return "Report whether the map is sound (changes nothing)"; }
  void Define(CLI::App& command) override;
  [[nodiscard]] int Run() override;

 private:
  std::string map_;
  std::string sharedDir_;
  bool json_ = false;
};

}  // namespace sablewren
