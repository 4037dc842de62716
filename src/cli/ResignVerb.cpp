// `resign MAP [--check]`.
#include "cli/ResignVerb.h"

#include <cstdio>

#include "cli/TerminalText.h"
#include "commands/ResignMap.h"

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
  if (check_) {
    const SignatureReport s = ReadMapSignature(map_);
    if (s.stored == s.computed) {
      PrintLine(stdout, "The signature of " + map_ + " is right: " + Hex32(s.computed) + ".");
      return kExitDone;
    }
    PrintLine(stdout, "The signature of " + map_ + " is wrong: it is " + Hex32(s.stored) + ", it should be " +
                          Hex32(s.computed) + ".");
    return kExitRefused;
  }
  const SignatureReport s = ResignMap(map_, LockWait(lockWait_));
  saved_ = s.saved;
  if (!s.saved) {
    PrintLine(stdout, "The signature of " + map_ + " is right: " + Hex32(s.computed) + ".");
    return kExitDone;
  }
  PrintLine(stdout, "Signed " + map_ + ": the signature was " + Hex32(s.stored) + " and is now " + Hex32(s.computed) + ".");
  return kExitDone;
}

}  // namespace sablewren
