// `list MAP [--raw] [--json]`: every bitmap tag of a map with its chunks, where their raw data lies
// and what picture each holds; with --raw every raw reference of every class, and what the map
// still reads from each shared map.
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
  // It never changes a map, so a failure has nothing to say of it.
  [[nodiscard]] std::string Unchanged() const override { return ""; }

 private:
  std::string map_;
  bool json_ = false;
  bool raw_ = false;
};

}  // namespace sablewren
