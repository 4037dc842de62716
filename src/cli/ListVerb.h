// `list MAP... [--raw | --readers [--maps-dir DIR]] [--json]`: every bitmap tag of a map with its
// chunks, where their raw data lies and what picture each holds; with --raw every raw reference of
// every class, and what the map still reads from each shared map; with --readers, for each chunk of
// a shared map, the maps of its folder that point at its bytes.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "commands/SharedReaders.h"

#include "cli/Verb.h"

namespace sablewren {

class ListVerb : public Verb {
 public:
  [[nodiscard]] const char* Name() const override { return "list"; }
  [[nodiscard]] const char* Summary() const override { return "List the map's bitmaps and their chunks"; }
  void Define(CLI::App& command) override;
  void Validate() override;
  [[nodiscard]] int Run() override;
  // It never changes a map, so a failure has nothing to say of it.
  [[nodiscard]] std::string Unchanged() const override { return ""; }

 private:
  [[nodiscard]] int RunOne(const std::string& map);
  [[nodiscard]] int ListReadersOf(const std::string& map);
  // The readers of the maps of a folder, read once for every shared map there.
  [[nodiscard]] const SharedReaders& ReadersIn(const std::string& folder, MapKind kind);

  std::vector<std::string> maps_;
  bool json_ = false;
  bool raw_ = false;
  bool readers_ = false;
  std::string mapsDir_;
  std::map<std::pair<std::string, MapKind>, SharedReaders> readersIn_;
};

}  // namespace sablewren
