// `resign MAP [--check]`.
#include "ResignVerb.h"

#include <cstdio>
#include <optional>

#include "FileAccess.h"
#include "ImageAccess.h"
#include "MapError.h"
#include "MapCheck.h"
#include "MapLayout.h"
#include "MapLock.h"
#include "Signature.h"

namespace sablewren {

void ResignVerb::Define(CLI::App& command) {
  command.add_option("MAP", map_, "The map file")->required()->check(NonEmptyPath());
  command.add_flag("--check", check_, "Only report; exit status 1 when the signature is wrong");
  AddLockWait(command, lockWait_);
}

int ResignVerb::Run() {
  std::optional<MapLock> lock;  // held from the first read to the save
  if (!check_) lock.emplace(map_, LockWait(lockWait_));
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
  FileStamp stamp;
  ByteImage image = LoadFileBytes(map_, std::nullopt, &stamp);
  RequireSoundStructure(image);
  RequireSavable(map_);
  const std::int64_t fileSize = Load4Value(image, MapHeader::kFileSize);
  const std::uint32_t old = Load4Value(image, MapHeader::kSignature);
  const std::uint32_t signature = ComputeSignature(image, fileSize);
  Store4Value(image, MapHeader::kSignature, signature);
  (void)SaveMapFile(map_, image, stamp);
  saved_ = true;
  std::printf("Signed %s: the signature was 0x%08X and is now 0x%08X.\n", map_.c_str(), old, signature);
  return kExitDone;
}

}  // namespace sablewren
