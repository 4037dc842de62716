// `list MAP [--json]`: every bitmap tag of a map with its chunks, where their raw data lies and
// what picture each holds.
#pragma once

#include <string>

#include "cli/Verb.h"

namespace sablewren {

class ListVerb : public Verb {
 public:
  [[nodiscard]] const char* Name() const override { return "list"; }
  [[nodiscard]] const char* Summary() const override { return "List the map's bitmaps and their chunks"; }
  void Define(CLI::App& command) override;
  [[nodiscard]] int Run() override;

 private:
  std::string map_;
  bool json_ = false;
};

}  // namespace sablewren
