// `resign MAP [--check]`.
#include "cli/ResignVerb.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "map/FileAccess.h"
#include "file/FileSource.h"
#include "map/ImageEdit.h"
#include "map/MapCheck.h"
#include "map/MapLayout.h"
#include "file/FileLock.h"
#include "map/Signature.h"
#include "cli/TerminalText.h"

namespace sablewren {

namespace {

std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

}  // namespace

void ResignVerb::Define(CLI::App& command) {
  command.add_option("MAP", map_, "The map file")->required()->check(NonEmptyPath());
  command.add_flag("--check", check_, "Only report; exit status 1 when the signature is wrong");
  AddLockWait(command, lockWait_);
}

int ResignVerb::Run() {
  std::optional<FileLock> lock;  // held from the first read to the save
  if (!check_) lock.emplace(map_, LockWait(lockWait_));
  // The file is held from here, so that the save can tell whether it changed after the pass.
  std::shared_ptr<const FileSource> source = FileSource::Open(map_);
  const FileStamp stamp = source->stamp();
  // Only the structure is read, and only the signature's four bytes are written over the old file.
  ByteImage image = ByteImage::OfFile(std::move(source), static_cast<std::size_t>(stamp.size));
  const FileSignature s = ReadSignature(image);
  if (s.stored == s.computed) {
    PrintLine(stdout, "The signature of " + map_ + " is right: " + Hex32(s.computed) + ".");
    return kExitDone;
  }
  if (check_) {
    PrintLine(stdout, "The signature of " + map_ + " is wrong: it is " + Hex32(s.stored) + ", it should be " +
                          Hex32(s.computed) + ".");
    return kExitRefused;
  }
  RequireSoundStructure(image);
  RequireSavable(map_);
  ImageEdit edit(image);
  edit.Store4Value(MapHeader::kSignature, s.computed);
  (void)SaveMapChanges(map_, image, edit, stamp, std::nullopt);
  edit.Commit();
  saved_ = true;
  PrintLine(stdout, "Signed " + map_ + ": the signature was " + Hex32(s.stored) + " and is now " + Hex32(s.computed) + ".");
  return kExitDone;
}

}  // namespace sablewren
