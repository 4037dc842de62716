// `internalize MAP --bitmap NAME --chunk N | --all | --class CLASS[,CLASS...] (--all | --tag NAME)
// [...]`: the window's internalize command run from the arguments, the batch over every chunk
// whose raw data lies in a shared map, or the batch over the raw data of the classes named.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/InternalizeChunk.h"
#include "commands/InternalizeClasses.h"
#include "map/MapState.h"
#include "cli/Verb.h"

namespace sablewren {

class InternalizeVerb : public Verb {
 public:
  [[nodiscard]] const char* Name() const override { return "internalize"; }
  [[nodiscard]] const char* Summary() const override {
    return "Copy a bitmap chunk's raw data out of its shared map into the map";
  }
  void Define(CLI::App& command) override;
  void Validate() override;
  [[nodiscard]] int Run() override;
  [[nodiscard]] bool SavedTheMap() const override { return saved_; }

 private:
  // The chunk --bitmap and --chunk name; MapError when the map has no such bitmap or number.
  [[nodiscard]] ChunkRef ChosenChunk(const MapState& state) const;

  [[nodiscard]] int RunOne();

  std::vector<std::string> maps_;
  std::string map_;  // the one being answered
  std::string bitmap_;
  std::string chunkText_;
  std::int64_t chunk_ = 0;
  bool saved_ = false;
  bool all_ = false;
  std::string shared_;
  std::string sharedDir_;
  std::string method_ = "non-proper";
  bool yes_ = false;
  bool resign_ = false;
  bool dryRun_ = false;
  bool quiet_ = false;
  std::string backup_;
  double lockWait_ = kDefaultLockSeconds;
  CLI::Option* bitmapOption_ = nullptr;
  CLI::Option* chunkOption_ = nullptr;
  CLI::Option* allOption_ = nullptr;
  std::string classText_;
  std::string tag_;
  CLI::Option* classOption_ = nullptr;
  CLI::Option* quietOption_ = nullptr;
  CLI::Option* tagOption_ = nullptr;
  RawChoice choice_;
};

}  // namespace sablewren
