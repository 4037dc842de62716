// `import MAP --bitmap NAME [--chunk N] FILE [...]`: an edited picture (DDS, PNG or TGA) put back
// into a bitmap chunk, the map saved once and signed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/Verb.h"

namespace sablewren {

class ImportVerb : public Verb {
 public:
  [[nodiscard]] const char* Name() const override { return "import"; }
  [[nodiscard]] const char* Summary() const override { return "Put a picture (DDS, PNG or TGA) into a bitmap chunk"; }
  void Define(CLI::App& command) override;
  void Validate() override;
  [[nodiscard]] int Run() override;
  [[nodiscard]] bool SavedTheMap() const override { return saved_; }

 private:
  std::string map_;
  std::string bitmap_;
  std::string chunkText_ = "1";
  std::int64_t chunk_ = 1;
  std::string file_;
  std::string format_;
  std::string mipmaps_ = "keep";
  std::optional<int> mipmapCount_;  // none: keep
  std::string quality_ = "normal";
  std::string method_ = "non-proper";
  bool yes_ = false;
  bool noResign_ = false;
  bool dryRun_ = false;
  std::string backup_;
  double lockWait_ = kDefaultLockSeconds;
  bool saved_ = false;
};

}  // namespace sablewren
