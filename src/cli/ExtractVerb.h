// `extract MAP --bitmap NAME [--chunk N] [--mip M] --output FILE | --all --output-dir DIR`: a
// chunk's picture as a PNG or a DDS file, from the map or the shared map its data lies in. Never
// changes a map.
#pragma once

#include <cstdint>
#include <string>

#include "cli/Verb.h"

namespace sablewren {

class ExtractVerb : public Verb {
 public:
  [[nodiscard]] const char* Name() const override { return "extract"; }
  [[nodiscard]] const char* Summary() const override { return "Write a bitmap chunk's picture to a PNG or DDS file"; }
  void Define(CLI::App& command) override;
  void Validate() override;
  [[nodiscard]] int Run() override;
  // Extract never changes a map, so a failure says instead that no picture was written, while
  // none was.
  [[nodiscard]] std::string Unchanged() const override;

 private:
  [[nodiscard]] int RunOne();
  [[nodiscard]] int RunAll();

  std::string map_;
  std::string bitmap_;
  std::string chunkText_ = "1";
  std::int64_t chunk_ = 1;
  std::string mipText_ = "0";
  int mip_ = 0;
  bool all_ = false;
  bool force_ = false;
  std::string sharedDir_;
  std::string output_;
  std::string outputDir_;
  std::string jobsText_ = "0";
  unsigned jobs_ = 0;
  CLI::Option* bitmapOption_ = nullptr;
  CLI::Option* mipOption_ = nullptr;
  int written_ = 0;  // pictures this run has written
};

}  // namespace sablewren
