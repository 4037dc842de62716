// `check MAP... [--shared-dir DIR] [--signature VALUE] [--json]`: a read-only health report of a
// map; of several (a folder), each map's and the copies of the shared maps' chunk fields compared.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/Verb.h"
#include "map/MapCheck.h"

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
  [[nodiscard]] int RunOne(const std::string& map);

  std::vector<std::string> maps_;
  std::vector<std::pair<std::string, Finding>> copies_;  // of several maps: the shared chunks' copies that differ
  std::string sharedDir_;
  bool json_ = false;
  std::string signatureText_;
  CLI::Option* signatureOption_ = nullptr;
  std::optional<std::uint32_t> signature_;
};

}  // namespace sablewren
