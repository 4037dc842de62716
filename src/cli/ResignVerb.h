// `resign MAP [--check]`: computes the map's signature and writes it when it differs.
#pragma once

#include <string>

#include "cli/Verb.h"

namespace sablewren {

class ResignVerb : public Verb {
 public:
  [[nodiscard]] const char* Name() const override { return "resign"; }
  [[nodiscard]] const char* Summary() const override { return "Sign the map again (the Xbox game checks it)"; }
  void Define(CLI::App& command) override;
  [[nodiscard]] int Run() override;
  [[nodiscard]] bool SavedTheMap() const override { return saved_; }

 private:
  std::string map_;
  bool check_ = false;
  bool saved_ = false;
  double lockWait_ = kDefaultLockSeconds;
};

}  // namespace sablewren
