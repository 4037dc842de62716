// `import MAP --bitmap NAME [--chunk N] FILE [...]` and `import MAP --all --input-dir DIR [...]`:
// edited pictures (DDS, PNG or TGA) put back into bitmap chunks, the map saved once and signed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/Verb.h"

namespace sablewren {

struct ImportItem;

class ImportVerb : public Verb {
 public:
  [[nodiscard]] const char* Name() const override { return "import"; }
  [[nodiscard]] const char* Summary() const override { return "Put pictures (DDS, PNG or TGA) into bitmap chunks"; }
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
  bool all_ = false;
  std::string inputDir_;
  std::string sharedDir_;
  std::string mapsDir_;
  bool importUncompared_ = false;
  std::string format_;
  std::string mipmaps_ = "keep";
  std::optional<int> mipmapCount_;  // none: keep
  std::string quality_ = "normal";
  bool resize_ = false;
  std::string jobsText_ = "0";
  unsigned jobs_ = 0;
  std::string method_ = "non-proper";
  bool yes_ = false;
  bool noResign_ = false;
  bool dryRun_ = false;
  bool json_ = false;
  std::string backup_;
  double lockWait_ = kDefaultLockSeconds;
  bool saved_ = false;
};

}  // namespace sablewren
