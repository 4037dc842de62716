// `resign MAP [--check]`: computes the map's signature and writes it when it differs.
#pragma once

#include <string>

#include "Verb.h"

namespace sablewren {

class ResignVerb : public Verb {
 public:
  [[nodiscard]] const char* Name() const override { return "resign"; }
  [[nodiscard]] const char* Summary() const override { return "Sign the map again (the Xbox game checks it)"; }
  void Define(CLI::App& command) override;
  [[nodiscard]] int Run() override;

 private:
  std::string map_;
  bool check_ = false;
  double lockWait_ = kDefaultLockSeconds;
};

}  // namespace sablewren
