// `resign MAP [--check] [--to VALUE]`: computes the map's signature and writes it when it differs,
// or signs the map to a value of the user's choosing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/Verb.h"

namespace sablewren {

class ResignVerb : public Verb {
 public:
  [[nodiscard]] const char* Name() const override { return "resign"; }
  [[nodiscard]] const char* Summary() const override { return "Sign the map again (the Xbox game checks it)"; }
  void Define(CLI::App& command) override;
  void Validate() override;
  [[nodiscard]] int Run() override;
  [[nodiscard]] bool SavedTheMap() const override { return saved_; }

 private:
  [[nodiscard]] int RunOne();

  std::vector<std::string> maps_;
  std::string map_;  // the one being answered
  bool check_ = false;
  std::string toText_;
  CLI::Option* toOption_ = nullptr;
  std::optional<std::uint32_t> to_;
  bool saved_ = false;
  double lockWait_ = kDefaultLockSeconds;
};

}  // namespace sablewren
