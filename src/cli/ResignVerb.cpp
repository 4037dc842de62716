// `resign MAP [--check]`.
#include "cli/ResignVerb.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "map/ImageEdit.h"
#include "map/MapCheck.h"
#include "map/MapFile.h"
#include "map/MapLayout.h"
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
  // Held from the first read to the save (the lock too, unless only checking), so that the save
  // can tell whether the file changed after the pass.
  MapFile map = MapFile::Open(map_, check_ ? std::nullopt : std::optional(LockWait(lockWait_)));
  ByteImage& image = map.image();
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
  map.RequireSavable();
  // Only the signature's four bytes are written over the old file.
  ImageEdit edit(image);
  edit.Store4Value(MapHeader::kSignature, s.computed);
  map.Save(edit, {map.stamp().size, std::nullopt, ""});
  saved_ = true;
  PrintLine(stdout, "Signed " + map_ + ": the signature was " + Hex32(s.stored) + " and is now " + Hex32(s.computed) + ".");
  return kExitDone;
}

}  // namespace sablewren
