// `resign MAP [--check]`.
#include "ResignVerb.h"

#include <cstdio>

#include "FileAccess.h"
#include "ImageAccess.h"
#include "MapError.h"
#include "MapLayout.h"
#include "Signature.h"

void ResignVerb::Define(CLI::App& command) {
  command.add_option("MAP", map_, "The map file")->required();
  command.add_flag("--check", check_, "Only report; exit status 1 when the signature is wrong");
}

int ResignVerb::Run() {
  // Read block by block: a right signature costs one pass over the file and no memory.
  const FileSignature s = ReadFileSignature(map_);
  if (s.stored == s.computed) {
    std::printf("The signature of %s is right: 0x%08X.\n", map_.c_str(), s.computed);
    return kExitDone;
  }
  if (check_) {
    std::printf("The signature of %s is wrong: it is 0x%08X, it should be 0x%08X.\n", map_.c_str(), s.stored, s.computed);
    return kExitRefused;
  }
  RequireSavable(map_);
  ByteImage image = LoadFileBytes(map_);
  const std::int64_t fileSize = Load4Value(image, MapHeader::kFileSize);
  const std::uint32_t old = Load4Value(image, kSignatureOffset);
  const std::uint32_t signature = ComputeSignature(image, fileSize);
  Store4Value(image, kSignatureOffset, signature);
  SaveFileBytes(map_, image);
  std::printf("Signed %s: the signature was 0x%08X and is now 0x%08X.\n", map_.c_str(), old, signature);
  return kExitDone;
}
