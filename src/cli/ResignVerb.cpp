// `resign MAP [--check]`.
#include "cli/ResignVerb.h"

#include <cstdio>

#include "cli/SignatureText.h"
#include "cli/EachMap.h"
#include "cli/TerminalText.h"
#include "cli/ConsoleHost.h"
#include "commands/ResignMap.h"

namespace sablewren {

void ResignVerb::Define(CLI::App& command) {
  command.add_option("MAP", maps_, "The map files; a folder stands for its .map files")
      ->required()
      ->type_name("")
      ->check(NonEmptyPath());
  auto* check = command.add_flag("--check", check_, "Only report; exit status 1 when the signature is wrong");
  toOption_ = command.add_option("--to", toText_, "Make the map's words XOR to this value and store it as the signature (0x and hex "
                                      "digits, or decimal), by one word of a 512-byte block appended to the map, which a "
                                      "second --to reuses")
      ->type_name("VALUE")
      ->excludes(check);
  AddLockWait(command, lockWait_);
}

void ResignVerb::Validate() {
  if (toOption_->count() != 0) to_ = ValueArgument("--to", toText_);
}

int ResignVerb::Run() {
  return RunOnEachMap(MapsGiven(maps_), {check_ ? "right" : "signed or right", "wrong"}, false, Unchanged(),
                      [this](const std::string& map) {
                        map_ = map;
                        return RunOne();
                      });
}

int ResignVerb::RunOne() {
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
  if (to_) {
    ConsoleHost host;
    const SignatureReport s = ResignMapTo(map_, LockWait(lockWait_), *to_, host);
    saved_ = saved_ || s.saved;
    if (!s.saved) {
      PrintLine(stdout, "The signature of " + map_ + " is already " + Hex32(*to_) + ", and the map's words XOR to it.");
      return kExitDone;
    }
    PrintLine(stdout, "Signed " + map_ + " to " + Hex32(*to_) + ": the signature was " + Hex32(s.stored) +
                          ", and the map's words now give " + Hex32(s.computed) + ".");
    return kExitDone;
  }
  ConsoleHost host;
  const SignatureReport s = ResignMap(map_, LockWait(lockWait_), host);
  saved_ = saved_ || s.saved;
  if (!s.saved) {
    PrintLine(stdout, "The signature of " + map_ + " is right: " + Hex32(s.computed) + ".");
    return kExitDone;
  }
  PrintLine(stdout, "Signed " + map_ + ": the signature was " + Hex32(s.stored) + " and is now " + Hex32(s.computed) + ".");
  return kExitDone;
}

}  // namespace sablewren
