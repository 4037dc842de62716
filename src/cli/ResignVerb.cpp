// `resign MAP [--check]`.
#include "ResignVerb.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "FileAccess.h"
#include "FileSource.h"
#include "ImageEdit.h"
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
  // The file is held from here, so that the save can tell whether it changed after the pass.
  std::shared_ptr<const FileSource> source = FileSource::Open(map_);
  const FileStamp stamp = source->stamp();
  // Only the structure is read, and only the signature's four bytes are written over the old file.
  ByteImage image = ByteImage::OfFile(std::move(source), static_cast<std::size_t>(stamp.size));
  const FileSignature s = ReadSignature(image);
  if (s.stored == s.computed) {
    std::printf("The signature of %s is right: 0x%08X.\n", map_.c_str(), s.computed);
    return kExitDone;
  }
  if (check_) {
    std::printf("The signature of %s is wrong: it is 0x%08X, it should be 0x%08X.\n", map_.c_str(), s.stored, s.computed);
    return kExitRefused;
  }
  RequireSoundStructure(image);
  RequireSavable(map_);
  ImageEdit edit(image);
  edit.Store4Value(MapHeader::kSignature, s.computed);
  (void)SaveMapChanges(map_, image, edit, stamp, std::nullopt);
  edit.Commit();
  saved_ = true;
  std::printf("Signed %s: the signature was 0x%08X and is now 0x%08X.\n", map_.c_str(), s.stored, s.computed);
  return kExitDone;
}

}  // namespace sablewren
